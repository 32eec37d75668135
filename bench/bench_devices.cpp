// Filling the Devices page's table: 10,000 devices, offscreen. Target: under 500 ms.
#include "DeviceListUtil.h"
#include "DevicesPage.h"
#include "UsbDevice.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace {

// A list as the service sends it, with every status, many types, capacities and times.
QString deviceListReply(int count)
{
    // Each device becomes one line of 24 tab-separated fields, and the lines are concatenated into
    // one reply.
    QString reply;
    for (int i = 1; i <= count; ++i) {
        // Only every third device gets a description. For example, i = 3 gives "Office stick 3",
        // while i = 4 leaves the field empty.
        const bool described = i % 3 == 0;
        QStringList fields;
        // The status field cycles through 0, 1, 10 and 500 by i % 4, so i = 6 gives 10. The
        // capacity is computed in quint64 because i = 10,000 gives 387,973,120,000, which is past
        // the 32-bit range.
        fields << QString::number(i) << "a"
               << "b"
               << "c"
               << "d"
               << "e"
               << "f"
               << "USB Mass Storage" << (described ? QStringLiteral("Office stick %1").arg(i) : "")
               << QString::number(1921 + i % 50) << QString::number(21863 + i % 700)
               << QStringLiteral("4C53%1").arg(i, 12, 10, QLatin1Char('0')) << "SanDisk"
               << "Cruzer Blade" << QString::number(QList<int>{0, 1, 10, 500}.at(i % 4))
               << (i % 5 ? QStringLiteral("stick %1").arg(i) : QString()) << QString::number(i % 30)
               << QString::number(i % 7 ? 1 : 0) << QString::number(quint64(i) * 1048576u * 37u)
               << "/media/stick"
               << "0"
               << ""
               << QStringLiteral("2026-%1-%2 10:20:30")
                      .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                      .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        reply += fields.join(QLatin1Char('\t'));
        reply += QLatin1Char('\n');
    }
    return reply;
}

// Wraps each parsed device in a QSharedPointer, so the returned list shares ownership of the
// parsed objects.
DevicesPage::DeviceList records(const QString &reply)
{
    DevicesPage::DeviceList devices;
    for (UsbDevice *device : DeviceListUtil::parseDeviceList(reply))
        devices.append(QSharedPointer<UsbDevice>(device));
    return devices;
}

// The page's table as its form sets it up, shown at the page's size.
struct ShownTable
{
    QTableWidget table;
    // Nine columns with sorting on and the indicator on column 0 ascending, so every fill works
    // against an active sort.
    ShownTable()
    {
        table.setColumnCount(9);
        table.setAlternatingRowColors(true);
        table.setSelectionMode(QAbstractItemView::SingleSelection);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setShowGrid(false);
        table.setSortingEnabled(true);
        table.verticalHeader()->hide();
        QHeaderView *header = table.horizontalHeader();
        header->setMinimumSectionSize(30);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->setDefaultSectionSize(100);
        header->resizeSection(0, 30);
        header->setStretchLastSection(true);
        header->setSortIndicator(0, Qt::AscendingOrder);
        // Sized and shown, then the events are processed, so the first layout and paint happen
        // before any timing starts.
        table.resize(516, 330);
        table.show();
        QCoreApplication::processEvents();
    }
};

// A reload: the previous rows are replaced by the new list's.
void BM_FillDevicesTable(benchmark::State &state)
{
    const DevicesPage::DeviceList devices = records(deviceListReply(int(state.range(0))));
    ShownTable shown;
    // An untimed first fill, so that each timed fill replaces 10,000 existing rows rather than
    // filling an empty table.
    DevicesPage::fillTable(&shown.table, devices);
    for (auto _ : state) {
        const DevicesPage::TableCounts counts = DevicesPage::fillTable(&shown.table, devices);
        // Using the allowed count keeps the call's result from being optimised away.
        benchmark::DoNotOptimize(counts.allowed);
        // The repaint is kept out of the measured time.
        state.PauseTiming();
        QCoreApplication::processEvents(); // the repaint the event loop would do
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillDevicesTable)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with the reply's parsing: the page's whole load but the socket.
void BM_ParseAndFillDevicesTable(benchmark::State &state)
{
    const QString reply = deviceListReply(int(state.range(0)));
    ShownTable shown;
    // The previous list holds the last load's devices until the next load replaces it.
    DevicesPage::DeviceList previous = records(reply);
    DevicesPage::fillTable(&shown.table, previous);
    for (auto _ : state) {
        DevicesPage::DeviceList devices = records(reply);
        DevicesPage::fillTable(&shown.table, devices);
        // Dropping the old list releases its devices inside the timed part, as a reload would.
        previous = devices;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseAndFillDevicesTable)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform runs without a display, unless the caller has chosen a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Exits with 1 when arguments remain that the benchmark library does not know.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
