// Rights matching, list parsing and re-evaluation of the kernel extension.
//   BM_BestMatch100k          one device against 100,000 lines (target: under 2 ms), in the
//                             order the service sends them and shuffled
//   BM_BestMatch100kFloor     the same lines pre-parsed, five fields compared in a plain loop
//   BM_ParseAndValidate100k   a 100,000-line "rights-list" into rights items (under 50 ms)
//   BM_Reevaluate1000Media    a new 10,000-line list re-applied by 1,000 attached filters
//                             (under 200 ms)
//   BM_Match1000Against10k    only the rights lookups of that re-evaluation, for its share
#include "DeviceInfo.h"
#include "DeviceRightItem.h"
#include "ORVDeviceRights.h"
#include "PortlatchModule.h"

#include <KernelSim.h>
#include <OSCollectionIterator.h>
#include <OSDictionary.h>
#include <OSSet.h>
#include <OSString.h>
#include <SimHardware.h>
#include <UserClientApi.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Device
{
    DeviceType type;
    unsigned int vendorId;
    unsigned int productId;
    const char *serial;
};

const Device kDevice = {dtUsbStorage, 0x1d50, 0x6a2b, "QX7700A1"};

// A list as the service would send it: one line per device class and one per device with a
// rule of its own (mostly USB sticks, some from the same vendor as the device), sorted by
// class, vendor, product and serial as the settings application writes it; or shuffled.
std::vector<std::string> makeRightsList(size_t lines, bool shuffled = false)
{
    std::vector<std::string> list;
    list.reserve(lines);
    char text[128];
    for (unsigned type = 1; type <= 28 && list.size() < lines; ++type) {
        std::snprintf(text, sizeof text, "%x\t0\t0\t\t%x\t0\t\t1", type, type == 1 ? 10u : 1u);
        list.emplace_back(text);
    }
    std::mt19937 random(42);
    const unsigned types[] = {1, 1, 1, 1, 1, 1, 1, 8, 6, 10, 28};
    while (list.size() < lines) {
        const unsigned type = types[random() % (sizeof types / sizeof types[0])];
        const unsigned vendor = random() % 10 == 0 ? kDevice.vendorId : 0x1000 + random() % 0xe000;
        const unsigned product = random() % 0x10000;
        std::snprintf(text, sizeof text, "%x\t%x\t%x\tSN%08X\t%x\t0\t\t1", type, vendor, product,
                      static_cast<unsigned>(random()), random() % 2 ? 1u : 0u);
        list.emplace_back(text);
    }
    if (shuffled) {
        std::shuffle(list.begin(), list.end(), random);
        return list;
    }
    auto key = [](const std::string &line) {
        unsigned type = 0, vendor = 0, product = 0;
        std::sscanf(line.c_str(), "%x\t%x\t%x", &type, &vendor, &product);
        const size_t serial = line.find('\t', line.find('\t', line.find('\t') + 1) + 1) + 1;
        return std::make_tuple(type, vendor, product,
                               line.substr(serial, line.find('\t', serial) - serial));
    };
    std::sort(list.begin(), list.end(),
              [&](const std::string &a, const std::string &b) { return key(a) < key(b); });
    return list;
}

OSSet *stringSet(const std::vector<std::string> &list)
{
    OSSet *set = OSSet::withCapacity(static_cast<unsigned>(list.size()));
    for (const std::string &line : list) {
        OSString *string = OSString::withCString(line.c_str());
        set->setObject(string);
        string->release();
    }
    return set;
}

// A rights service of its own, not published: setProperties and findDeviceRight as the
// device-control service and the filters use them.
com_tarnix_driver_ORVDeviceRights *makeRightsService()
{
    auto *rights = new com_tarnix_driver_ORVDeviceRights;
    rights->init();
    return rights;
}

IOReturn setList(com_tarnix_driver_ORVDeviceRights *rights, OSSet *list)
{
    OSDictionary *properties = OSDictionary::withCapacity(1);
    properties->setObject("rights-list", list);
    const IOReturn result = rights->setProperties(properties);
    properties->release();
    return result;
}

DeviceInfo infoOf(const Device &device)
{
    DeviceInfo info;
    info.setDeviceType(device.type);
    info.setVendorId(device.vendorId);
    info.setProductId(device.productId);
    info.setSerialNumber(device.serial, -1);
    return info;
}

void BM_BestMatch100k(benchmark::State &state)
{
    com_tarnix_driver_ORVDeviceRights *rights = makeRightsService();
    OSSet *list = stringSet(makeRightsList(100000, state.range(0) != 0));
    if (setList(rights, list) != kIOReturnSuccess)
        state.SkipWithError("list refused");
    const DeviceInfo info = infoOf(kDevice);
    for (auto _ : state)
        benchmark::DoNotOptimize(rights->findDeviceRight(&info));
    list->release();
    rights->release();
}
BENCHMARK(BM_BestMatch100k)->Arg(0)->Arg(1)->ArgName("shuffled")->Unit(benchmark::kMillisecond);

// The floor: the same lines already parsed, compared field by field in a plain loop.
struct ParsedRule
{
    unsigned type, vendor, product, right;
    char serial[16];
    bool weighted;
};

void BM_BestMatch100kFloor(benchmark::State &state)
{
    std::vector<ParsedRule> rules;
    for (const std::string &line : makeRightsList(100000, state.range(0) != 0)) {
        ParsedRule rule = {};
        unsigned flag = 0;
        char serial[16] = {0};
        if (std::sscanf(line.c_str(), "%x\t%x\t%x\t%15[^\t]\t%x\t%u", &rule.type, &rule.vendor,
                        &rule.product, serial, &rule.right, &flag) < 5)
            std::sscanf(line.c_str(), "%x\t%x\t%x\t\t%x\t%u", &rule.type, &rule.vendor,
                        &rule.product, &rule.right, &flag);
        std::memcpy(rule.serial, serial, sizeof serial);
        rule.weighted = flag == 1;
        rules.push_back(rule);
    }
    for (auto _ : state) {
        unsigned best = 0, right = 0;
        for (const ParsedRule &rule : rules) {
            if (rule.type != kDevice.type)
                continue;
            unsigned score = 1;
            if (rule.vendor && rule.vendor != kDevice.vendorId)
                continue;
            score += rule.vendor != 0;
            if (rule.product && rule.product != kDevice.productId)
                continue;
            score += rule.product != 0;
            if (rule.serial[0] && std::strcmp(rule.serial, "0") != 0) {
                if (strncasecmp(rule.serial, kDevice.serial, std::strlen(rule.serial)) != 0)
                    continue;
                ++score;
            }
            if (rule.weighted)
                score <<= 2;
            if (score > best) {
                best = score;
                right = rule.right;
            }
        }
        benchmark::DoNotOptimize(right);
    }
}
BENCHMARK(BM_BestMatch100kFloor)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("shuffled")
    ->Unit(benchmark::kMillisecond);

void BM_ParseAndValidate100k(benchmark::State &state)
{
    com_tarnix_driver_ORVDeviceRights *rights = makeRightsService();
    OSSet *list = stringSet(makeRightsList(100000));
    OSSet *empty = OSSet::withCapacity(0);
    for (auto _ : state) {
        if (setList(rights, list) != kIOReturnSuccess)
            state.SkipWithError("list refused");
        state.PauseTiming();
        setList(rights, empty); // the old list's items are freed outside the timing
        state.ResumeTiming();
    }
    empty->release();
    list->release();
    rights->release();
}
BENCHMARK(BM_ParseAndValidate100k)->Unit(benchmark::kMillisecond);

// ---- re-evaluation of attached media ---------------------------------------------------------

constexpr int kMedia = 1000;
constexpr size_t kListLines = 10000;

// The 10,000-line list with the USB class line giving `right`.
OSSet *listWithUsbRight(DeviceRight right)
{
    std::vector<std::string> lines = makeRightsList(kListLines);
    char line[32];
    std::snprintf(line, sizeof line, "1\t0\t0\t\t%x\t0\t\t1", static_cast<unsigned>(right));
    lines[0] = line;
    return stringSet(lines);
}

std::string benchSerial(int i)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "BENCH%04d", i);
    return serial;
}

void BM_Reevaluate1000Media(benchmark::State &state)
{
    iokitsim::setTimeScale(0.001);
    iokitsim::boot();
    portlatch_load();
    OSSet *allow = listWithUsbRight(drAllow);
    OSSet *readOnly = listWithUsbRight(drReadOnly);
    auto *rights = static_cast<com_tarnix_driver_ORVDeviceRights *>(
        iokitsim::findService("com_tarnix_driver_ORVDeviceRights", 15 * kNanosecondsPerSecond));
    setList(rights, allow);
    std::vector<iokitsim::SimDevicePtr> sticks;
    for (int i = 0; i < kMedia; ++i) {
        iokitsim::UsbStickSpec spec;
        spec.usb.serial = benchSerial(i);
        spec.disk.size = 64 * 1024;
        spec.disk.partitioned = false;
        sticks.push_back(iokitsim::plugUsbStick(spec));
    }
    iokitsim::waitIdle(120000);
    bool toReadOnly = true;
    for (auto _ : state) {
        if (setList(rights, toReadOnly ? readOnly : allow) != kIOReturnSuccess)
            state.SkipWithError("list refused");
        state.PauseTiming();
        iokitsim::waitIdle(120000); // children withdrawn and published settle outside the timing
        toReadOnly = !toReadOnly;
        state.ResumeTiming();
    }
    state.counters["media"] = kMedia;
    for (auto &stick : sticks)
        stick->unplug(false);
    sticks.clear();
    rights->release();
    allow->release();
    readOnly->release();
    iokitsim::shutdown();
}
BENCHMARK(BM_Reevaluate1000Media)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Match1000Against10k(benchmark::State &state)
{
    com_tarnix_driver_ORVDeviceRights *rights = makeRightsService();
    OSSet *list = listWithUsbRight(drReadOnly);
    setList(rights, list);
    std::vector<std::string> serials;
    for (int i = 0; i < kMedia; ++i)
        serials.push_back(benchSerial(i));
    for (auto _ : state) {
        for (int i = 0; i < kMedia; ++i) {
            const DeviceInfo info =
                infoOf({dtUsbStorage, kDevice.vendorId, kDevice.productId, serials[i].c_str()});
            benchmark::DoNotOptimize(rights->findDeviceRight(&info));
        }
    }
    list->release();
    rights->release();
}
BENCHMARK(BM_Match1000Against10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
