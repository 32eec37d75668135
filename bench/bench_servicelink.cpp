// Parsing the service's two big replies: the device list and the rights list.
// Targets: 10,000 devices under 20 ms; 100,000 rights lines under 50 ms.
#include "DeviceListUtil.h"
#include "UsbDevice.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

QString deviceListReply(int count)
{
    QString reply;
    for (int i = 1; i <= count; ++i) {
        QStringList fields;
        fields << QString::number(i) << "a" << "b" << "c" << "d" << "e" << "f" << "USB Mass Storage"
               << "Cruzer Blade" << "1921" << "21863" << QStringLiteral("4C53%1").arg(i, 12, 10, QLatin1Char('0'))
               << "SanDisk" << "Cruzer Blade" << "1" << "my stick" << "1" << "1" << "16008609792"
               << "/media/stick" << "0" << "" << "2026-12-01 10:20:30";
        reply += fields.join(QLatin1Char('\t'));
        reply += QLatin1Char('\n');
    }
    return reply;
}

QString rightsReply(int count)
{
    QString reply;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            reply += QStringLiteral("%1\t0\t0\t\t1\t0\t\t1\n").arg(i % 28 + 1);
        else
            reply += QStringLiteral("1\t%1\t%2\tSER%3\t10\t0\t\t1\n")
                         .arg(i % 65536, 4, 16, QLatin1Char('0'))
                         .arg((i * 7) % 65536, 4, 16, QLatin1Char('0'))
                         .arg(i);
    }
    return reply;
}

void BM_ParseDeviceList(benchmark::State &state)
{
    // Steady state of a page that reloads its list: the previous records are still alive
    // while the new reply is parsed, and are freed afterwards (outside the timing).
    const QString reply = deviceListReply(int(state.range(0)));
    QList<UsbDevice *> previous = DeviceListUtil::parseDeviceList(reply);
    for (auto _ : state) {
        QList<UsbDevice *> devices = DeviceListUtil::parseDeviceList(reply);
        benchmark::DoNotOptimize(devices.size());
        state.PauseTiming();
        qDeleteAll(previous);
        previous = devices;
        state.ResumeTiming();
    }
    qDeleteAll(previous);
}
BENCHMARK(BM_ParseDeviceList)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseClassRights(benchmark::State &state)
{
    const QString reply = rightsReply(int(state.range(0)));
    for (auto _ : state) {
        auto rights = DeviceListUtil::parseClassRights(reply);
        benchmark::DoNotOptimize(rights.size());
    }
}
BENCHMARK(BM_ParseClassRights)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
