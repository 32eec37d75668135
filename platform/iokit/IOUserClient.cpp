/*
 * Tracks which task the calling thread acts for, and gives user clients their default entry
 * points. CurrentTaskScope sets a per-thread task for its lifetime and then restores the previous
 * one, so scopes nest. currentTask falls back to one static kernel task when no scope is active.
 * externalMethod checks a call against its dispatch entry before invoking it, and most of the
 * other entry points refuse by default.
 */
#include "IOUserClient.h"

#include "SimTask.h"

#include <cstring>

KSIM_DEFINE_CLASS(IOUserClient, IOService)

namespace {
// Per thread, so a scope on one thread never changes the task that another thread sees.
thread_local task_t tlsCurrentTask = nullptr;
} // namespace

namespace iokitsim {
namespace detail {
task_t kernelTask()
{
    // Built once on first use and kept for the life of the program; every caller without a scope
    // gets this same pointer.
    static task kernel{0, "kernel_task"};
    return &kernel;
}

// Saves the outer task so the destructor can put it back; nested scopes unwind in reverse order.
CurrentTaskScope::CurrentTaskScope(task_t t) : m_previous(tlsCurrentTask)
{
    tlsCurrentTask = t;
}

CurrentTaskScope::~CurrentTaskScope()
{
    tlsCurrentTask = m_previous;
}
} // namespace detail
} // namespace iokitsim

task_t currentTask()
{
    return tlsCurrentTask ? tlsCurrentTask : iokitsim::detail::kernelTask();
}

bool IOUserClient::initWithTask(task_t owningTask, void *, UInt32, OSDictionary *properties)
{
    if (!IOService::init(properties))
        return false;
    m_owningTask = owningTask;
    return true;
}

IOReturn IOUserClient::externalMethod(UInt32, IOExternalMethodArguments *arguments,
                                      IOExternalMethodDispatch *dispatch, OSObject *target,
                                      void *reference)
{
    if (!dispatch || !dispatch->function)
        return kIOReturnUnsupported;
    if (!arguments)
        return kIOReturnBadArgument;
    // Counts must match exactly; for example, an entry that expects 2 scalar inputs rejects a call
    // with 1 or 3.
    if (arguments->scalarInputCount != dispatch->checkScalarInputCount ||
        arguments->scalarOutputCount != dispatch->checkScalarOutputCount)
        return kIOReturnBadArgument;
    // kIOUCVariableStructureSize turns off the size check for that direction only.
    if (dispatch->checkStructureInputSize != kIOUCVariableStructureSize &&
        arguments->structureInputSize != dispatch->checkStructureInputSize)
        return kIOReturnBadArgument;
    if (dispatch->checkStructureOutputSize != kIOUCVariableStructureSize &&
        arguments->structureOutputSize != dispatch->checkStructureOutputSize)
        return kIOReturnBadArgument;
    return dispatch->function(target ? target : this, reference, arguments);
}

IOReturn IOUserClient::clientClose()
{
    return kIOReturnUnsupported;
}

IOReturn IOUserClient::clientDied()
{
    // A subclass that overrides clientClose gets the same cleanup when the task dies.
    return clientClose();
}

IOReturn IOUserClient::registerNotificationPort(ipc_port_t, UInt32, UInt32)
{
    return kIOReturnUnsupported;
}

IOReturn IOUserClient::clientMemoryForType(UInt32, IOOptionBits *, IOMemoryDescriptor **)
{
    return kIOReturnUnsupported;
}

IOReturn IOUserClient::clientHasPrivilege(void *securityToken, const char *privilegeName)
{
    // The security token is taken to be the task pointer itself.
    const task_t t = static_cast<task_t>(securityToken);
    if (!t || !privilegeName || std::strcmp(privilegeName, kClientPrivilegeAdministrator) != 0)
        return kIOReturnNotPrivileged;
    // For example, a task with uid 501 gets kIOReturnNotPrivileged even when it asks for the
    // administrator privilege.
    return t->uid == 0 ? kIOReturnSuccess : kIOReturnNotPrivileged;
}
