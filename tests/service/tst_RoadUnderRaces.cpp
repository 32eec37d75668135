// The whole road under races, in one process with the kernel the service hosts: each kind of
// device is plugged while the rights list switches, and unplugged while it switches again.
// After each step has settled, no medium is published or writable against the right in
// force, and the device list's connected and right columns say what the kernel says.
// ORV_STRESS_ROUNDS sets the number of rounds (300 unless told).
#include "HostedKernelTest.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using ServiceTestUtil::contains;

namespace {

struct Kind
{
    const char *name;
    std::vector<std::string> plug;
    int64_t type;
};

// The same device of each kind every round: each plug is the device coming back.
const Kind Kinds[] = {
    {"usb-stick", {"plug", "usb-stick", "serial=RACE-1", "size=1m"}, 1},
    {"firewire-disk", {"plug", "firewire-disk", "size=1m"}, 8},
    {"card-reader", {"plug", "card-reader", "size=1m"}, 6},
    {"thunderbolt", {"plug", "thunderbolt", "size=1m"}, 28},
    // A pressed disc: used without a filter when it may be read, withdrawn when denied.
    {"cd-dvd", {"plug", "cd-dvd", "media-type=DVD-ROM"}, 10},
};

const int64_t Allow = 1;
const int64_t ReadOnly = 10;
const int64_t Deny = 0;

// Every class of the kinds above with one right.
std::string listFor(int64_t right)
{
    std::string list;
    for (const Kind &kind : Kinds)
        list += std::to_string(kind.type) + "\t0\t0\t\t" + std::to_string(right) + "\t0\t\t1\n";
    return list;
}

int rounds()
{
    const char *text = std::getenv("ORV_STRESS_ROUNDS");
    const int given = text ? std::atoi(text) : 0;
    return given > 0 ? given : 300;
}

// Runs both at once; returns when both are done.
void together(const std::function<void()> &first, const std::function<void()> &second)
{
    std::thread other(first);
    second();
    other.join();
}

// The lines of a reply.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> all;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            all.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return all;
}

class RoadUnderRaces : public HostedKernelTest
{
protected:
    void SetUp() override
    {
        HostedKernelTest::SetUp();
        startQuietService();
    }

    void putRights(int64_t right) { EXPECT_EQ(control->putRights(listFor(right)), "OK"); }

    // The kernel's line for the device of this class, when it holds one.
    std::optional<DeviceEvent> held(int64_t type)
    {
        std::vector<DeviceEvent> attached;
        EXPECT_TRUE(control->kernel().enumerate(&attached));
        for (const DeviceEvent &device : attached)
            if (device.type == type)
                return device;
        return std::nullopt;
    }

    // The device list's entry of the class; there is one per class.
    std::optional<DeviceRecord> listed(int64_t type)
    {
        for (const DeviceRecord &device : store.devices())
            if (device.type == type)
                return device;
        return std::nullopt;
    }

    // After the device was plugged while `before` gave way to `right`.
    void expectInForce(const Kind &kind, const std::string &tag, int64_t before, int64_t right)
    {
        const std::vector<std::string> volumes = lines(sim->run({"volumes", tag}));
        const std::vector<std::string> media = lines(sim->run({"media", tag}));
        const std::optional<DeviceEvent> line = held(kind.type);
        std::vector<std::string> children;
        for (const std::string &medium : media)
            if (contains(medium, "\tpublished\tchild of the filter"))
                children.push_back(medium);
        const std::string seen =
            "media:\n" + sim->run({"media", tag}) + "\nvolumes:\n" + sim->run({"volumes", tag});

        if (kind.type != 10) {
            EXPECT_TRUE(line) << "a filtered device stays attached";
            if (right == Deny) {
                EXPECT_TRUE(children.empty()) << seen;
                EXPECT_EQ(volumes, std::vector<std::string>{"(no volume is mounted)"}) << seen;
            } else {
                const std::string name = "ORV_Controlled_" + std::to_string(right);
                const std::string access = right == Allow ? "\twritable" : "\tread-only";
                // The whole medium's child, and the partitions' own.
                EXPECT_FALSE(children.empty()) << seen;
                for (const std::string &child : children) {
                    EXPECT_EQ(child.rfind(name + "\t", 0), 0u) << seen;
                    EXPECT_TRUE(contains(child, access + "\tpublished")) << seen;
                }
                ASSERT_EQ(volumes.size(), 1u) << seen;
                EXPECT_EQ(volumes[0].substr(volumes[0].size() - access.size()), access) << seen;
            }
        } else {
            // A disc is used unfiltered when it may be read, and stays so; one that came
            // while it was denied is withdrawn.
            EXPECT_TRUE(children.empty()) << seen;
            const bool mounted = volumes != std::vector<std::string>{"(no volume is mounted)"};
            if (mounted) {
                ASSERT_EQ(volumes.size(), 1u) << seen;
                EXPECT_TRUE(contains(volumes[0], "\tread-only")) << seen;
                ASSERT_TRUE(line) << "a mounted disc is one the kernel left to the system";
                ASSERT_TRUE(line->right);
                EXPECT_TRUE(*line->right == Allow || *line->right == ReadOnly) << seen;
                if (right == Deny) {
                    EXPECT_NE(before, Deny) << "let through only while it could be read";
                }
            }
        }

        const std::optional<DeviceRecord> device = listed(kind.type);
        ASSERT_TRUE(device) << "every device that came is listed";
        EXPECT_EQ(device->connected, line.has_value()) << seen;
        EXPECT_EQ(device->right, right);
    }

    void expectGone(const Kind &kind, int64_t right)
    {
        EXPECT_EQ(sim->run({"volumes"}), "(no volume is mounted)");
        EXPECT_FALSE(held(kind.type));
        const std::optional<DeviceRecord> device = listed(kind.type);
        ASSERT_TRUE(device);
        EXPECT_FALSE(device->connected);
        EXPECT_EQ(device->right, right);
    }
};

TEST_F(RoadUnderRaces, devicesComeAndGoWhileTheRightsChange)
{
    // Every order of two different rights, for every kind.
    const std::pair<int64_t, int64_t> changes[] = {{Allow, Deny},     {ReadOnly, Deny},
                                                   {Allow, ReadOnly}, {Deny, Allow},
                                                   {Deny, ReadOnly},  {ReadOnly, Allow}};
    const int count = rounds();
    const size_t kinds = sizeof Kinds / sizeof Kinds[0];
    std::vector<std::chrono::steady_clock::duration> plugTimes(kinds);
    for (int round = 0; round < count && !HasFailure(); ++round) {
        const size_t kindIndex = static_cast<size_t>(round) % kinds;
        const Kind &kind = Kinds[kindIndex];
        const auto [before, right] = changes[static_cast<size_t>(round) / kinds % 6];
        const int64_t after = Allow + ReadOnly + Deny - before - right; // the third one
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", " + kind.name + ": " +
                     std::to_string(before) + " -> " + std::to_string(right) + " -> " +
                     std::to_string(after));
        putRights(before);

        // The change comes at another moment of the plug each round: somewhere in the time
        // the last plug of this kind took.
        std::chrono::steady_clock::duration &plugTime = plugTimes[kindIndex];
        const auto offset = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            plugTime * ((round / kinds * 0.6180339887) - std::floor(round / kinds * 0.6180339887)));
        std::string tag;
        const auto plugged = std::chrono::steady_clock::now();
        together(
            [&] {
                tag = sim->run(kind.plug);
                plugTime = std::chrono::steady_clock::now() - plugged;
            },
            [&] {
                while (std::chrono::steady_clock::now() < plugged + offset)
                    std::this_thread::yield();
                putRights(right);
            });
        ASSERT_EQ(tag.find("ERROR"), std::string::npos) << tag;
        ASSERT_TRUE(control->settle());
        expectInForce(kind, tag, before, right);

        std::string unplugged;
        together([&] { unplugged = sim->run({"unplug", tag}); }, [&] { putRights(after); });
        EXPECT_EQ(unplugged, "unplugged " + tag);
        ASSERT_TRUE(control->settle());
        expectGone(kind, after);
    }
}

} // namespace
