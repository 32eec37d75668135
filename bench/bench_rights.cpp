// Rights lists: merging a page's new lines into the service's list.
// Target: 100,000 current lines and 1,000 new lines merged in under 100 ms.
#include "RightsMerge.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

QString deviceRule(int i, int right, bool upperCase)
{
    const QString serial =
        QStringLiteral("ser%1x").arg(i * 7919 % 1000003, 8, 16, QLatin1Char('0'));
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t0\t\t1\n")
        .arg(i % 3 == 0 ? 8 : 1)
        .arg(i * 31 % 65536, 4, 16, QLatin1Char('0'))
        .arg(i * 17 % 65536, 4, 16, QLatin1Char('0'))
        .arg(upperCase ? serial.toUpper() : serial)
        .arg(right);
}

// The service's list: the 28 class rules and a device rule per known device, in the order
// the service keeps them (not sorted).
QString currentList(int count)
{
    QString list;
    for (int code = 1; code <= 28 && code <= count; ++code)
        list += QStringLiteral("%1\t0\t0\t\t1\t0\t\t1\n").arg(code);
    for (int i = 28; i < count; ++i)
        list += deviceRule(i, 1, false);
    list.chop(1);
    return list;
}

// A page's list: half of it replaces known devices (serials in another case), half is new.
QString newList(int count, int currentCount)
{
    QString list;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            list += deviceRule(28 + (i * 97) % (currentCount - 28), 0, true);
        else
            list += deviceRule(currentCount + i, 10, false);
    }
    return list;
}

void BM_MergeRightsLists(benchmark::State &state)
{
    const int currentCount = int(state.range(0));
    const QString current = currentList(currentCount);
    const QString added = newList(int(state.range(1)), currentCount);
    for (auto _ : state) {
        const QString merged = mergeRightsLists(added, current);
        benchmark::DoNotOptimize(merged.size());
    }
}
BENCHMARK(BM_MergeRightsLists)
    ->Args({100000, 1000})
    ->Args({1000, 28})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
