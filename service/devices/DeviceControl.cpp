#include "DeviceControl.h"

#include "PeerMessageSender.h"
#include "RightsList.h"
#include "ServiceStore.h"

#include <KernelSim.h>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

// The applications wait 1000 ms for a reply: a rights list is answered within that, settled
// or not (a Thunderbolt device whose switch does not answer holds the kernel up for 10 s).
const unsigned RightsSettleMs = 700;

std::string code(IOReturn result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
    return text;
}

} // namespace

DeviceControl::DeviceControl(ServiceStore &store, Options options)
    : m_store(store), m_options(std::move(options)), m_mailer(store, m_options.log),
      m_tracker(
          store, [this](const std::string &message) { push(message); },
          [](const std::string &line) { return KernelLink::capacityOf(line); }, &m_mailer)
{
}

DeviceControl::~DeviceControl()
{
    stop();
}

void DeviceControl::log(const std::string &line) const
{
    if (m_options.log)
        m_options.log(line);
    else
        std::cerr << "orv-service: " << line << std::endl;
}

void DeviceControl::push(const std::string &message)
{
    // The change is stored either way; an application that is not running reloads when it
    // starts.
    const std::string paths[] = {
        m_options.settingsConsolePath.empty() ? PeerMessageSender::socketPath("settings-console")
                                              : m_options.settingsConsolePath,
        m_options.notifierPath.empty() ? PeerMessageSender::socketPath("notifier")
                                       : m_options.notifierPath};
    for (const std::string &path : paths) {
        const PeerMessageSender::Result result = PeerMessageSender::send(path, message);
        if (result != PeerMessageSender::Result::Sent &&
            result != PeerMessageSender::Result::ConnectFailed)
            log(message + " to " + path + ": " + PeerMessageSender::describe(result));
    }
}

bool DeviceControl::start(std::string *error)
{
    if (m_started)
        return true;
    if (!SimulatedKernel::start(error))
        return false;
    if (!m_kernel.connect(error)) {
        SimulatedKernel::stop();
        return false;
    }
    m_started = true;

    // What the kernel holds, and the records of what came and went since we connected:
    // the devices it held before those records were there before us; the records are
    // handled once the rights are set, as the listener would handle them.
    const KernelLink::Events first = m_kernel.firstLook();

    // The stored list was accepted when it was stored; a list the kernel no longer takes
    // (written by hand, say) leaves every device denied, which is the safe side.
    std::vector<std::string> lines;
    std::string reason;
    if (!RightsList::toKernelLines(m_store.rights(), &lines, &reason)) {
        log("the stored rights list is not in force: " + reason);
        lines.clear();
    }
    const IOReturn result = m_kernel.setRightsList(lines);
    if (result != kIOReturnSuccess)
        log("the kernel extension refused the stored rights list (" + code(result) + ")");
    m_tracker.setKernelLines(lines);
    m_linesInForce = lines;
    if (first.attached) {
        m_tracker.start(*first.attached, first.records);
    } else {
        // Records kept coming: an enumeration taken after them. Their records then find the
        // devices there already, and the listener's first alignment puts the counts right.
        std::vector<DeviceEvent> attached;
        if (!m_kernel.enumerate(&attached))
            log("the kernel extension did not enumerate its devices");
        m_tracker.start(attached);
    }
    const bool taken = take(first);
    m_kernel.startListening([this](const KernelLink::Events &events) { return take(events); },
                            !taken);
    return true;
}

bool DeviceControl::take(const KernelLink::Events &events)
{
    const DeviceTracker::Outcome outcome = m_tracker.take(
        events.records, events.attached ? &*events.attached : nullptr, events.settling);
    if (outcome.corrected > 0)
        log("the device list was brought back in line with the kernel extension (" +
            std::to_string(outcome.corrected) +
            (outcome.corrected == 1 ? " device)" : " devices)"));
    // Said once, not at every try.
    if (!outcome.done && !m_heldBack)
        log("a device event was not recorded: " + outcome.failure +
            " (it is kept, and recorded once the database takes it)");
    else if (outcome.done && m_heldBack)
        log("the device events kept back are recorded now");
    m_heldBack = !outcome.done;
    return outcome.done;
}

void DeviceControl::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_kernel.stopListening();
    m_kernel.disconnect();
    SimulatedKernel::stop();
}

bool DeviceControl::settle(unsigned timeoutMs, std::string *why)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!iokitsim::waitIdle(timeoutMs)) {
        if (why) {
            // Jobs queued while matching threads sit idle are ones whose wake-up was lost;
            // running ones are drivers still at work.
            const iokitsim::WorkState work = iokitsim::workState();
            const size_t queued = work.matchingQueued + work.terminationQueued;
            *why =
                "the kernel's matching and termination were not done (jobs running: " +
                std::to_string(work.pending - static_cast<long>(queued)) +
                ", queued for matching: " + std::to_string(work.matchingQueued) + " with " +
                std::to_string(work.idleMatchingThreads) + " of " +
                std::to_string(work.matchingThreads) +
                " threads idle, queued for termination: " + std::to_string(work.terminationQueued) +
                ")";
        }
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (m_kernel.waitUntilHandled(left > 0 ? static_cast<unsigned>(left) : 0))
        return true;
    if (why)
        *why = "the kernel extension's events kept coming: the device list was not lined up "
               "with its enumeration";
    return false;
}

std::string DeviceControl::putRights(const std::string &list)
{
    // Every line is read here as the kernel extension reads it: a list it would take only in
    // part (keeping the lines it reads in force, the filters unaware) never reaches it.
    std::vector<std::string> lines;
    std::string reason;
    if (!RightsList::toKernelLines(list, &lines, &reason))
        return "ERROR " + reason;

    std::lock_guard<std::mutex> lock(m_rightsMutex);
    const IOReturn result = m_kernel.setRightsList(lines);
    if (result != kIOReturnSuccess) {
        // Only what no check can see ahead (the kernel short of memory, say) gets here. The
        // kernel may now hold the items it could make; put the stored list back in force.
        restoreRightsInForce();
        settle(RightsSettleMs);
        if (result == kIOReturnBadArgument)
            return "ERROR the kernel extension refused the rights list: a line is not a valid "
                   "rule (" +
                   code(result) + "); the rights in force are unchanged";
        return "ERROR the kernel extension did not take the rights list (" + code(result) +
               "); the rights in force are unchanged";
    }
    // In force from here on, for the devices that attach meanwhile too: their records tell
    // the right their filters applied, and the list shows what these lines give.
    m_tracker.setKernelLines(lines);
    try {
        m_store.setRights(list);
    } catch (const std::exception &failure) {
        // A list that is not stored is not in force either: a restart would not set it. No
        // settling: the listener waits for the database too.
        restoreRightsInForce();
        return std::string("ERROR the rights list was not stored (") + failure.what() +
               "); the rights in force are unchanged";
    }
    m_linesInForce = lines;
    try {
        m_tracker.rightsChanged(lines);
    } catch (const std::exception &failure) {
        log(std::string("the device list shows the new rights once the database takes them: ") +
            failure.what());
    }
    // Answered once the filters have applied the list and their events are in.
    settle(RightsSettleMs);
    return "OK";
}

void DeviceControl::restoreRightsInForce()
{
    m_kernel.setRightsList(m_linesInForce);
    m_tracker.setKernelLines(m_linesInForce);
}
