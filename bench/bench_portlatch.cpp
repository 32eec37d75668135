// Rights matching and list parsing of the kernel extension.
#include "DeviceRightItem.h"

#include <OSCollectionIterator.h>
#include <OSSet.h>
#include <OSString.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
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

// A list as the service would send it: one line per device class, then one per device with
// a rule of its own, mostly USB sticks, some of them from the same vendor as the device.
std::vector<std::string> makeRightsList(size_t lines)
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
    return list;
}

OSSet *makeItems(const std::vector<std::string> &list)
{
    OSSet *items = OSSet::withCapacity(static_cast<unsigned>(list.size()));
    for (const std::string &line : list) {
        com_tarnix_driver_DeviceRightItem *item = new com_tarnix_driver_DeviceRightItem;
        if (item->init(line.c_str()))
            items->setObject(item);
        item->release();
    }
    return items;
}

// The best right as the rights service finds it: the first item with the highest score.
DeviceRight bestRight(OSSet *items, const Device &device)
{
    OSCollectionIterator *it = OSCollectionIterator::withCollection(items);
    unsigned int bestScore = 0;
    DeviceRight best = drDeny;
    while (OSObject *object = it->getNextObject()) {
        const auto *item = ioCast<com_tarnix_driver_DeviceRightItem>(object);
        if (!item)
            break;
        const unsigned int score =
            item->matchDevice(device.type, device.vendorId, device.productId, device.serial);
        if (score > bestScore) {
            bestScore = score;
            best = item->getRight();
        }
    }
    it->release();
    return best;
}

void BM_BestMatch100k(benchmark::State &state)
{
    OSSet *items = makeItems(makeRightsList(100000));
    for (auto _ : state)
        benchmark::DoNotOptimize(bestRight(items, kDevice));
    state.counters["lines"] = items->getCount();
    items->release();
}
BENCHMARK(BM_BestMatch100k)->Unit(benchmark::kMillisecond);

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
    for (const std::string &line : makeRightsList(100000)) {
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
BENCHMARK(BM_BestMatch100kFloor)->Unit(benchmark::kMillisecond);

void BM_ParseAndValidate100k(benchmark::State &state)
{
    const std::vector<std::string> list = makeRightsList(100000);
    for (auto _ : state) {
        OSSet *items = makeItems(list);
        benchmark::DoNotOptimize(items->getCount());
        state.PauseTiming();
        items->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseAndValidate100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
