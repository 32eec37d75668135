#pragma once

#include "IOService.h"

class IOMemoryDescriptor;

// The arguments of one call from a user task; structure buffers are copies in kernel memory.
struct IOExternalMethodArguments
{
    UInt32 version;
    UInt32 selector;
    const UInt64 *scalarInput;
    UInt32 scalarInputCount;
    const void *structureInput;
    UInt32 structureInputSize;
    UInt64 *scalarOutput;
    UInt32 scalarOutputCount;
    void *structureOutput;
    UInt32 structureOutputSize;
};

typedef IOReturn (*IOExternalMethodAction)(OSObject *target, void *reference,
                                           IOExternalMethodArguments *arguments);

// One method of a user client, with the exact counts and sizes its caller must pass.
struct IOExternalMethodDispatch
{
    IOExternalMethodAction function;
    UInt32 checkScalarInputCount;
    UInt32 checkStructureInputSize;
    UInt32 checkScalarOutputCount;
    UInt32 checkStructureOutputSize;
};

// A structure size that the dispatch does not check.
#define kIOUCVariableStructureSize 0xffffffff

// The kernel end of a user task's connection to a service.
class IOUserClient : public IOService
{
    KSIM_DECLARE_CLASS(IOUserClient)

    virtual bool initWithTask(task_t owningTask, void *securityID, UInt32 type,
                              OSDictionary *properties);

    // With a dispatch entry: checks the counts and sizes against it (kIOReturnBadArgument
    // when any differs) and calls its function on the target (this when none is given).
    // Without one: kIOReturnUnsupported.
    virtual IOReturn externalMethod(UInt32 selector, IOExternalMethodArguments *arguments,
                                    IOExternalMethodDispatch *dispatch = nullptr,
                                    OSObject *target = nullptr, void *reference = nullptr);

    // The task closed the connection.
    virtual IOReturn clientClose();
    // The task died; the default closes the connection.
    virtual IOReturn clientDied();
    virtual IOReturn registerNotificationPort(ipc_port_t port, UInt32 type, UInt32 refCon);
    // Memory to map into the task; *memory is retained for the caller.
    virtual IOReturn clientMemoryForType(UInt32 type, IOOptionBits *options,
                                         IOMemoryDescriptor **memory);

    task_t getOwningTask() const { return m_owningTask; }

    // kIOReturnSuccess when the task (a security token) holds the privilege
    // (kClientPrivilegeAdministrator: it runs as root), else kIOReturnNotPrivileged.
    static IOReturn clientHasPrivilege(void *securityToken, const char *privilegeName);

private:
    task_t m_owningTask = nullptr;
};
