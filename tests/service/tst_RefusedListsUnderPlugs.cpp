// A refused rights list is never in force, not even for a moment. The stored list denies USB
// storage; lists that would allow it but hold one line the kernel extension cannot read keep
// coming (each answered ERROR), while sticks are plugged and unplugged and a watcher polls
// the simulated mount table all the while. No stick is ever mounted, writable or not.
// ORV_REFUSAL_ROUNDS sets the number of rounds (60 unless told); each round plugs four
// sticks at once and unplugs them again. The figures of the run are printed at its end.
#include "HostedKernelTest.h"

#include <SimHardware.h>
#include <SimVolume.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Class 1 (USB storage) denied, the rule weighed; and rules of other sticks, as a site with
// many devices keeps them. A long list also takes a while to read back and set again, which
// is when a list taken only in part would be in force.
const std::string StoredList = [] {
    std::string list = "1\t0\t0\t\t0\t0\t\t1\n";
    for (int i = 0; i < 300; ++i)
        list += "1\t" + std::to_string(0x1000 + i) + "\t1\t\t10\t0\t\t1\n";
    return list;
}();
// Class 1 allowed, and a line whose vendor id the kernel extension cannot read: the kernel
// would keep the first line in force.
const std::string RefusedList = "1\t0\t0\t\t1\t0\t\t1\n1\tzz\t0\t\t1\t0\t\t1\n";
const int SticksAtOnce = 4;

int rounds()
{
    const char *text = std::getenv("ORV_REFUSAL_ROUNDS");
    const int given = text ? std::atoi(text) : 0;
    return given > 0 ? given : 60;
}

// Runs every task on a thread of its own; returns when all are done.
void together(const std::vector<std::function<void()>> &tasks)
{
    std::vector<std::thread> threads;
    for (const auto &task : tasks)
        threads.emplace_back(task);
    for (std::thread &thread : threads)
        thread.join();
}

class RefusedListsUnderPlugs : public HostedKernelTest
{
protected:
    void SetUp() override
    {
        HostedKernelTest::SetUp();
        startQuietService();
    }
};

TEST_F(RefusedListsUnderPlugs, neverPutTheirAllowInForce)
{
    ASSERT_EQ(control->putRights(StoredList), "OK");

    std::atomic<bool> done{false};
    // The watcher: every volume it ever sees mounted is one too many.
    std::mutex seenMutex;
    std::set<std::string> seen; // "tag bsd-name read-only|writable"
    std::atomic<long> polls{0};
    std::thread watcher([&] {
        while (!done.load()) {
            for (const iokitsim::MountedVolume &volume : iokitsim::SimVolume::mounted()) {
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.insert(volume.deviceTag + " " + volume.bsdName +
                            (volume.writable ? " writable" : " read-only"));
            }
            ++polls;
            std::this_thread::yield();
        }
    });
    std::atomic<long> refusals{0};
    std::atomic<long> answeredOtherwise{0};
    auto refuse = [&] {
        const std::string reply = control->putRights(RefusedList);
        if (reply.rfind("ERROR ", 0) == 0)
            ++refusals;
        else
            ++answeredOtherwise;
    };

    const int count = rounds();
    const auto began = std::chrono::steady_clock::now();
    int plugs = 0;
    // How long the last round's plugs took to settle: the refused lists begin somewhere in
    // it, at another moment each round.
    std::chrono::steady_clock::duration plugTime{};
    for (int round = 0; round < count; ++round) {
        std::vector<iokitsim::SimDevicePtr> sticks(SticksAtOnce);
        std::atomic<int> plugged{0};
        std::vector<std::function<void()>> tasks;
        for (int i = 0; i < SticksAtOnce; ++i) {
            tasks.push_back([&, i] {
                iokitsim::UsbStickSpec spec;
                spec.usb.serial = "REFUSED-" + std::to_string(i);
                spec.disk.size = 1024 * 1024;
                sticks[static_cast<size_t>(i)] = iokitsim::plugUsbStick(spec);
                ++plugged;
            });
        }
        const double fraction = round * 0.6180339887 - std::floor(round * 0.6180339887);
        const auto offset =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(plugTime * fraction);
        const auto plugStart = std::chrono::steady_clock::now();
        tasks.push_back([&] {
            while (std::chrono::steady_clock::now() < plugStart + offset)
                std::this_thread::yield();
            // Until every stick's filter has started.
            do
                refuse();
            while (plugged.load() < SticksAtOnce || !iokitsim::waitIdle(0));
        });
        together(tasks);
        const bool settled = iokitsim::waitIdle();
        plugTime = std::chrono::steady_clock::now() - plugStart;
        plugs += SticksAtOnce;
        tasks.clear();
        for (const iokitsim::SimDevicePtr &stick : sticks)
            tasks.push_back([stick] { stick->unplug(); });
        tasks.push_back(refuse);
        together(tasks);
        if (!settled || !iokitsim::waitIdle()) {
            ADD_FAILURE() << "the kernel did not settle in round " << round;
            break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    done = true;
    watcher.join();

    const long writable =
        static_cast<long>(std::count_if(seen.begin(), seen.end(), [](const std::string &volume) {
            return volume.size() > 9 && volume.compare(volume.size() - 9, 9, " writable") == 0;
        }));
    std::printf("rounds %d, plugs %d, %.1f s, refused lists %ld, mount-table polls %ld; volumes "
                "mounted against the deny: %zu (%ld writable)\n",
                count, plugs, seconds, refusals.load(), polls.load(), seen.size(), writable);
    EXPECT_TRUE(seen.empty()) << testing::PrintToString(seen);
    EXPECT_EQ(answeredOtherwise.load(), 0);
    EXPECT_GT(refusals.load(), 0);

    // The stored list is still the one in force, and the one kept.
    EXPECT_EQ(store.rights(), StoredList);
    const std::string tag = sim->run({"plug", "usb-stick", "size=1m"});
    ASSERT_EQ(tag.find("ERROR"), std::string::npos) << tag;
    EXPECT_EQ(sim->run({"volumes", tag}), "(no volume is mounted)");
    ASSERT_TRUE(control->settle());
    for (const DeviceRecord &device : store.devices())
        EXPECT_EQ(device.right, 0) << device.serialNumber;
}

} // namespace
