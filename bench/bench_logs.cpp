// The activity log against orv-service, as the logs page reads it.
// Targets: scrolling a 1,000,000-record log from end to end, every window fetch under 20 ms
// (so scrolling never stutters), for the service's order, the oldest first and the
// description order; a repaint of the table at any position; the CSV export of 100,000
// records under 5 s.
// The service binds the fixed service path, so the run holds the same machine-wide lock as
// the tests that do. ORV_BENCH_LOG: a smaller log than 1,000,000, for a quick look.
#include "DevicesLogCache.h"
#include "LogsReportPage.h"
#include "LogsReportTableModel.h"
#include "ServiceClient.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

const char *const Orders[] = {"", "dl.event_time ASC",
                              "d.description DESC, dl.product_name DESC, dl.vendor_name DESC"};

int logSize()
{
    const QByteArray size = qgetenv("ORV_BENCH_LOG");
    return size.isEmpty() ? 1000000 : size.toInt();
}

// orv-service on a database seeded with orv-servicectl, one database per log size; the
// service is restarted when another size is wanted.
class Service
{
public:
    static Service &instance()
    {
        static Service service;
        return service;
    }

    bool runWith(int records)
    {
        if (m_records == records && m_process && m_process->state() == QProcess::Running)
            return true;
        stop();
        const QString db = m_dir.filePath(QStringLiteral("log-%1.db").arg(records));
        if (!QFile::exists(db) && !seed(db, records))
            return false;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(ORV_SERVICE_BIN), {QStringLiteral("--db"), db});
        if (!m_process->waitForStarted(5000))
            return false;
        for (int i = 0; i < 200; ++i) {
            QLocalSocket probe;
            probe.connectToServer(ServiceClient::socketPath(QStringLiteral("service")));
            if (probe.waitForConnected(100)) {
                m_records = records;
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    ~Service() { stop(); }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        m_process->waitForFinished(5000);
        m_process.reset();
        m_records = -1;
    }

private:
    Service() = default;

    bool ctl(const QString &db, const QStringList &args)
    {
        QProcess ctl;
        ctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ctl.start(QStringLiteral(ORV_SERVICECTL_BIN),
                  QStringList{QStringLiteral("--db"), db, QStringLiteral("--no-push")} + args);
        return ctl.waitForFinished(-1) && ctl.exitCode() == 0;
    }

    bool seed(const QString &db, int records)
    {
        QElapsedTimer clock;
        clock.start();
        const char *vendors[] = {"SanDisk", "Kingston", "LaCie", "Verbatim", "Toshiba"};
        for (int i = 0; i < 20; ++i)
            if (!ctl(db, {QStringLiteral("add-device"),
                          QStringLiteral("vendor-id=0x%1").arg(0x0700 + i, 0, 16),
                          QStringLiteral("product-id=0x%1").arg(0x5500 + i * 7, 0, 16),
                          QStringLiteral("vendor-name=%1").arg(QLatin1String(vendors[i % 5])),
                          QStringLiteral("product-name=Model %1").arg(i),
                          QStringLiteral("serial=4C53%1").arg(100000 + i),
                          QStringLiteral("description=%1").arg(i % 3 ? "USB stick" : "")}))
                return false;
        // Connections and file writes, 30 s apart.
        if (!ctl(db, {QStringLiteral("seed-log"), QString::number(records / 2),
                      QStringLiteral("step=30")}) ||
            !ctl(db, {QStringLiteral("seed-log"), QString::number(records - records / 2),
                      QStringLiteral("step=30"), QStringLiteral("event=6")}))
            return false;
        std::fprintf(stderr, "seeded %d log records in %lld s\n", records,
                     static_cast<long long>(clock.elapsed() / 1000));
        return true;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/orv-bench-logs-XXXXXX")};
    std::unique_ptr<QProcess> m_process;
    int m_records = -1;
};

// Reads the whole log from top to bottom, as scrolling down to the end does: one window
// fetch whenever a row leaves the window. Reports the time of each fetch.
void BM_ScrollEndToEnd(benchmark::State &state)
{
    const int records = logSize();
    if (!Service::instance().runWith(records)) {
        state.SkipWithError("orv-service did not start");
        return;
    }
    const QString order = QLatin1String(Orders[state.range(0)]);
    std::vector<double> fetches;
    for (auto _ : state) {
        DevicesLogCache cache;
        cache.setFilter(QString(), order);
        fetches.clear();
        fetches.reserve(size_t(cache.count() / 31 + 2));
        QElapsedTimer clock;
        for (int row = 0; row < cache.count(); row = cache.windowStart() + cache.windowSize()) {
            clock.start();
            const bool fetched = cache.fetchWindow(row);
            fetches.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!fetched || cache.windowStart() + cache.windowSize() <= row) {
                state.SkipWithError("a window did not arrive");
                return;
            }
        }
    }
    if (fetches.empty()) {
        state.SkipWithError("the log is empty");
        return;
    }
    std::vector<double> sorted = fetches;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double ms : fetches)
        total += ms;
    state.counters["windows"] = double(fetches.size());
    state.counters["mean_ms"] = total / double(fetches.size());
    state.counters["p99_ms"] = sorted[size_t(double(sorted.size() - 1) * 0.99)];
    state.counters["max_ms"] = sorted.back();
    state.counters["over_20ms"] =
        double(std::count_if(fetches.begin(), fetches.end(), [](double ms) { return ms >= 20.0; }));
    // The first window of an order is where the service sets that order up.
    state.counters["first_ms"] = fetches.front();
    state.counters["max_after_first_ms"] =
        fetches.size() > 1 ? *std::max_element(fetches.begin() + 1, fetches.end()) : 0.0;
}
BENCHMARK(BM_ScrollEndToEnd)
    ->ArgName("order")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One window fetch at the top, the middle and the end of the log.
void BM_WindowFetch(benchmark::State &state)
{
    const int records = logSize();
    if (!Service::instance().runWith(records)) {
        state.SkipWithError("orv-service did not start");
        return;
    }
    DevicesLogCache cache;
    cache.setFilter(QString(), QLatin1String(Orders[state.range(0)]));
    const int row = int(qint64(cache.count() - 1) * state.range(1) / 100);
    for (auto _ : state) {
        if (!cache.fetchWindow(row)) {
            state.SkipWithError("the window did not arrive");
            return;
        }
    }
}
BENCHMARK(BM_WindowFetch)
    ->ArgNames({"order", "at_percent"})
    ->ArgsProduct({{0, 1, 2}, {0, 50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The page's table at its size, scrolled a page at a time from top to bottom and around
// again; each repaint fetches the window its rows need, about every other page.
void BM_RepaintWhileScrolling(benchmark::State &state)
{
    const int records = logSize();
    if (!Service::instance().runWith(records)) {
        state.SkipWithError("orv-service did not start");
        return;
    }
    const QStringList titles = {
        "Timestamp",     "Description",  "User Description", "Manufacturer (VID)", "PID",
        "Serial Number", "Users Logged", "Action",           "File Name",          "File Type"};
    LogsReportTableModel model(titles, QString());
    QTableView view;
    view.setAlternatingRowColors(true);
    view.setShowGrid(false);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(25);
    view.horizontalHeader()->setStretchLastSection(true);
    view.setModel(&model);
    view.resize(558, 480);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = view.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    const bool fetchEveryTime = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        int next = fetchEveryTime ? bar->value() + 97 * page : bar->value() + page;
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        state.ResumeTiming();
        view.viewport()->repaint();
    }
    state.counters["rows_per_page"] = page;
}
BENCHMARK(BM_RepaintWhileScrolling)
    ->ArgName("jump")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The page's export, as the user runs it: the Export button, a file name, the progress
// dialog, and the success box closed at once.
class ExportPage : public LogsReportPage
{
public:
    QString fileName;

protected:
    QString exportFileName() override { return fileName; }
};

void BM_Export(benchmark::State &state)
{
    const int records = int(state.range(0));
    if (!Service::instance().runWith(records)) {
        state.SkipWithError("orv-service did not start");
        return;
    }
    QTemporaryDir dir;
    ExportPage page;
    page.fileName = dir.filePath(QStringLiteral("log.csv"));
    auto *button = page.findChild<QPushButton *>(QStringLiteral("exportLogsPushButton"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // The success box is closed from its own loop, outside the timed part as far as can be.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->reject();
        });
        closer.start(1);
        button->click();
        closer.stop();
        bytes = QFileInfo(page.fileName).size();
        if (bytes == 0) {
            state.SkipWithError("nothing was exported");
            return;
        }
    }
    state.counters["bytes"] = double(bytes);
    state.counters["rows"] = records;
}
BENCHMARK(BM_Export)->Arg(100000)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Each window fetch writes its request and reply; only warnings matter here.
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests that bind the service's path take this lock too.
    const int lock = ::open("/tmp/orv-test-sockets.lock", O_CREAT | O_RDWR, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        std::perror("bench_logs: the sockets lock");
        return 1;
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Service::instance().stop();
    return 0;
}
