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
          [](const std::string &line) { return KernelLink::capacityOf(line); }, &m_mailer,
          [this](const std::string &line) { log(line); })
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
    std::vector<DeviceTracker::Kept> earlier = keptAtLastStop();
    const size_t earlierCount = earlier.size();
    // As each is recorded, the file keeps only those still to be: none is recorded twice.
    const auto written = [this](size_t left) {
        std::lock_guard<std::mutex> lock(m_earlierMutex);
        m_earlier.erase(m_earlier.begin(), m_earlier.end() - static_cast<long>(left));
        std::string reason;
        if (!EventJournal(m_options.keptEventsPath).save(m_earlier, &reason))
            log("the device events kept at the last stop could not be kept: " + reason);
        else if (left == 0)
            log("the device events kept at the last stop are recorded now");
    };
    if (first.attached) {
        m_tracker.start(*first.attached, first.records, std::move(earlier), written);
    } else {
        // Records kept coming: an enumeration taken after them. Their records then find the
        // devices there already, and the listener's first alignment puts the counts right.
        std::vector<DeviceEvent> attached;
        if (!m_kernel.enumerate(&attached))
            log("the kernel extension did not enumerate its devices");
        m_tracker.start(attached, {}, std::move(earlier), written);
    }
    {
        std::lock_guard<std::mutex> lock(m_earlierMutex);
        if (earlierCount > 0 && !m_earlier.empty())
            log(std::to_string(m_earlier.size()) + " of the " + std::to_string(earlierCount) +
                " device events kept at the last stop are not recorded yet; " +
                m_options.keptEventsPath + " keeps them until they are");
    }
    take(first);
    m_kernel.startListening([this](const KernelLink::Events &events) { return take(events); });
    return true;
}

std::vector<DeviceTracker::Kept> DeviceControl::keptAtLastStop()
{
    std::lock_guard<std::mutex> lock(m_earlierMutex);
    m_earlier.clear();
    if (m_options.keptEventsPath.empty())
        return {};
    std::string reason;
    if (!EventJournal(m_options.keptEventsPath).load(&m_earlier, &reason)) {
        log("the device events kept at the last stop cannot be recorded: " + reason);
        m_earlier.clear();
        return {};
    }
    if (!m_earlier.empty())
        log("recording the " + std::to_string(m_earlier.size()) +
            " device events kept at the last stop (" + m_options.keptEventsPath + ")");
    return m_earlier;
}

void DeviceControl::keepWhatIsNotRecorded()
{
    std::string failure;
    const std::vector<DeviceTracker::Kept> left = m_tracker.finish(&failure);
    if (left.empty())
        return;
    const std::string count =
        std::to_string(left.size()) + (left.size() == 1 ? " device event" : " device events");
    if (m_options.keptEventsPath.empty()) {
        log(count + " not recorded (" + failure + ") are lost: no file keeps them");
        return;
    }
    // Those of the last stop still among them are kept again, with the newer ones.
    std::lock_guard<std::mutex> lock(m_earlierMutex);
    std::string reason;
    if (!EventJournal(m_options.keptEventsPath).save(left, &reason)) {
        log(count + " not recorded (" + failure + ") are lost: " + reason);
        return;
    }
    m_earlier = left;
    log(count + " not recorded (" + failure + ") are kept in " + m_options.keptEventsPath +
        " and recorded at the next start");
}

bool DeviceControl::take(const KernelLink::Events &events)
{
    const DeviceTracker::Outcome outcome = m_tracker.take(
        events.records, events.attached ? &*events.attached : nullptr, events.settling);
    if (outcome.corrected > 0)
        log("the device list was brought back in line with the kernel extension (" +
            std::to_string(outcome.corrected) +
            (outcome.corrected == 1 ? " device)" : " devices)"));
    // Taken in: the tracker's writer records it, however long the database takes.
    return true;
}

void DeviceControl::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_kernel.stopListening();
    keepWhatIsNotRecorded();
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
                "the kernel had not settled in time: the kernel's matching and termination "
                "were not done (jobs running: " +
                std::to_string(work.pending - static_cast<long>(queued)) +
                ", queued for matching: " + std::to_string(work.matchingQueued) + " with " +
                std::to_string(work.idleMatchingThreads) + " of " +
                std::to_string(work.matchingThreads) +
                " threads idle, queued for termination: " + std::to_string(work.terminationQueued) +
                ")";
        }
        return false;
    }
    const auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
        return ms > 0 ? static_cast<unsigned>(ms) : 0u;
    };
    if (!m_kernel.waitUntilHandled(left())) {
        if (why)
            *why = "the kernel had not settled in time: the kernel extension's events kept "
                   "coming: the device list was not lined up with its enumeration";
        return false;
    }
    std::string failure;
    if (m_tracker.waitUntilWritten(left(), &failure))
        return true;
    if (why)
        *why = "the device's event is not recorded yet: " + failure +
               " (it is kept, and recorded once the database takes it)";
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

    const auto rightsUnder = [](const std::vector<std::string> &kernelLines) {
        return [&kernelLines](const DeviceRecord &device) {
            return RightsList::rightFor(kernelLines, static_cast<uint32_t>(device.type),
                                        static_cast<uint32_t>(device.vendorId),
                                        static_cast<uint32_t>(device.productId),
                                        device.serialNumber);
        };
    };
    std::lock_guard<std::mutex> lock(m_rightsMutex);
    // In force only once stored: a list the database refuses never reaches the kernel. The
    // device list takes the list's rights with it, so that it shows the list in force.
    std::string stored;
    const uint64_t written = m_tracker.writtenSoFar();
    try {
        stored = m_store.rights();
        m_store.setRights(list, rightsUnder(lines));
    } catch (const std::exception &failure) {
        return std::string("ERROR the rights list was not stored (") + failure.what() +
               "); the rights in force are unchanged";
    }
    const IOReturn result = m_kernel.setRightsList(lines);
    if (result != kIOReturnSuccess) {
        // Only what no check can see ahead (the kernel short of memory, say) gets here. The
        // kernel may now hold the items it could make: the list before goes back in force,
        // and back into the database.
        m_kernel.setRightsList(m_linesInForce);
        std::string unstored;
        try {
            m_store.setRights(stored, rightsUnder(m_linesInForce));
        } catch (const std::exception &failure) {
            unstored = failure.what();
        }
        settle(RightsSettleMs);
        const std::string refused =
            result == kIOReturnBadArgument
                ? "ERROR the kernel extension refused the rights list: a line is not a valid "
                  "rule (" +
                      code(result) + ")"
                : "ERROR the kernel extension did not take the rights list (" + code(result) + ")";
        if (!unstored.empty()) {
            // The list before is in force, the refused one stored: the next start sets it.
            log("the rights list the kernel extension refused stays stored: " + unstored);
            return refused + "; the rights in force are unchanged, but the list is stored (" +
                   unstored + ")";
        }
        return refused + "; the rights in force are unchanged";
    }
    // In force from here on, for the devices that attach meanwhile too: their records tell
    // the right their filters applied, and the list shows what these lines give.
    m_linesInForce = lines;
    m_tracker.rightsChanged(lines, written);
    // Answered once the filters have applied the list and their events are in.
    settle(RightsSettleMs);
    return "OK";
}
