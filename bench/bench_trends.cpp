// The trends: what keeping the whole run costs, and how fast a day draws.
//
//   memory     a made-up day at the board's rate (50 Hz waveform, seven
//              readouts twice a second, texts, markers) kept in a history:
//              the process's resident memory before and after, the
//              history's own bytes, and again with the Trends window open
//              on the whole day.
//   keeping    CPU time to keep that day, as a share of one core at the
//              board's rate (the day's CPU seconds over its 86 400 s).
//   day shown  from a filled history to the Trends window drawn on the
//              whole day, waveform shown.
//   redraw     a zoom or pan of the whole day, waveform shown: the median
//              and the slowest of the redraws (drawing and painting).
//   review     --review of a capture of the same length made from the board
//              simulator's generator (made first, not timed): the capture
//              read whole into its own history, and from the start of that
//              to its Trends window drawn on the whole day (what the
//              program does for --review and File > Open Recording…).
//   live       the board's rate fed in real time for --seconds: CPU with
//              the window closed, then open and following (1 min span),
//              each less an idle stretch of the same length in the same
//              run (the platform floor).
//
//   talvo_bench_trends [--hours 24] [--seconds 20] [--redraws 40] [--save-capture PATH]
//
// --save-capture keeps the reviewed capture at PATH, to look at it in the program.

#include "analysis/ReadingHistory.h"
#include "app/CaptureTrends.h"
#include "bench/BenchReport.h"
#include "tests/app/GasCapture.h"
#include "tests/support/SyntheticRun.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace benchreport;

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Feeds the run in real time for `seconds`, from `fromMs` of it, as the
// board would: every 20 ms what fell due. Returns the CPU seconds used.
double feedLive(ReadingHistory* history, std::int64_t& runMs, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    const std::int64_t start = runMs;
    const double cpu0 = processCpuSeconds();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t now = start + clock.elapsed();
        if (history)
            SyntheticRun::feed(*history, runMs, now);
        runMs = now;
    });
    tick.start(20);
    settle(int(seconds * 1000));
    tick.stop();
    return processCpuSeconds() - cpu0;
}

// A day's capture of the simulated board (made, not timed), then reviewed
// as --review does: read whole into a history, its window drawn on all of it.
void reviewDay(double hours, const QString& saveAs)
{
    const QString name = QStringLiteral("--review of a %1 h capture at the board's rate").arg(hours);
    gascapture::Bench bench = gascapture::breathSimulatorHours(hours);
    bench.schedule = "0@0,5@600,0@1200";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.tcap"));
    {
        const QByteArray bytes = gascapture::make(bench);
        if (!gascapture::write(path, bytes)) {
            std::fprintf(stderr, "the capture could not be written\n");
            return;
        }
        result(name, QStringLiteral("capture size"), double(bytes.size()) / (1024.0 * 1024.0), QStringLiteral("MB"));
        if (!saveAs.isEmpty() && !gascapture::write(saveAs, bytes))
            std::fprintf(stderr, "the capture was not kept at %s (is something there already?)\n", qPrintable(saveAs));
    }
    const double rss0 = residentMb();
    const double start = wallSeconds();
    const double cpu0 = processCpuSeconds();
    auto* review = new CaptureTrends;
    if (const QString error = review->open(path); !error.isEmpty()) {
        std::fprintf(stderr, "not reviewed: %s\n", qPrintable(error));
        delete review;
        return;
    }
    result(name, QStringLiteral("capture read"), wallSeconds() - start, QStringLiteral("s"));
    review->show();
    review->window()->plotArea()->repaint();
    QApplication::processEvents();
    result(name, QStringLiteral("opened to the whole day shown"), wallSeconds() - start, QStringLiteral("s"));
    result(name, QStringLiteral("opened to shown: CPU"), processCpuSeconds() - cpu0, QStringLiteral("s"));
    result(name, QStringLiteral("waveform samples"), double(review->history().waveformSeries().size()),
           QStringLiteral("samples"));
    result(name, QStringLiteral("resident memory added"), residentMb() - rss0, QStringLiteral("MB"));
    delete review;
}

} // namespace

int main(int argc, char* argv[])
{
    preferOffscreen();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the window's remembered choices stay out of the user's
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("hours"), QStringLiteral("length of the kept run"), QStringLiteral("H"), "24"});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("each live stretch"), QStringLiteral("S"), "20"});
    parser.addOption({QStringLiteral("redraws"), QStringLiteral("zooms and pans timed"), QStringLiteral("N"), "40"});
    parser.addOption(
        {QStringLiteral("save-capture"), QStringLiteral("keep the reviewed capture"), QStringLiteral("PATH")});
    parser.process(app);
    const double hours = parser.value(QStringLiteral("hours")).toDouble();
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    const int redraws = parser.value(QStringLiteral("redraws")).toInt();
    const QString day = QStringLiteral("trends, %1 h at the board's rate").arg(hours);

    // Memory and the cost of keeping.
    const double rss0 = residentMb();
    ReadingHistory history;
    const double cpu0 = processCpuSeconds();
    const double wall0 = wallSeconds();
    const auto runMs = std::int64_t(hours * 3'600'000);
    SyntheticRun::feed(history, 0, runMs);
    const double keepCpu = processCpuSeconds() - cpu0;
    result(day, QStringLiteral("keep the run: time"), wallSeconds() - wall0, QStringLiteral("s"));
    result(day, QStringLiteral("keep at the board's rate: CPU of one core"), 100.0 * keepCpu / (hours * 3600.0),
           QStringLiteral("%"));
    result(day, QStringLiteral("history's own bytes"), double(history.bytes()) / (1024.0 * 1024.0),
           QStringLiteral("MB"));
    result(day, QStringLiteral("resident memory added by the history"), residentMb() - rss0, QStringLiteral("MB"));

    // The whole day drawn, from a filled history.
    const double shown0 = wallSeconds();
    auto* window = new TrendsWindow(history);
    window->setSpan(TrendTimeView::Span::Everything);
    window->follow();
    window->show();
    window->refresh();
    window->plotArea()->repaint();
    QApplication::processEvents();
    result(day, QStringLiteral("whole day shown"), wallSeconds() - shown0, QStringLiteral("s"));
    settle(200);
    result(day, QStringLiteral("resident memory added, window open"), residentMb() - rss0, QStringLiteral("MB"));

    // Zoom and pan over the whole day, the waveform shown.
    std::vector<double> times;
    const std::int64_t first = history.firstMs();
    const std::int64_t last = history.lastMs();
    for (int i = 0; i < redraws; ++i) {
        const double t0 = wallSeconds();
        switch (i % 4) {
        case 0: window->view().fit(first, last); break;
        case 1: window->view().zoom(0.8, first + (last - first) / 3, first, last); break;
        case 2: window->view().pan((last - first) / 50, first, last); break;
        case 3: window->view().zoom(1.25, first + (last - first) / 2, first, last); break;
        }
        window->refresh();
        window->plotArea()->repaint();
        times.push_back((wallSeconds() - t0) * 1000.0);
    }
    result(day, QStringLiteral("zoom/pan redraw, waveform: median"), median(times), QStringLiteral("ms"));
    result(day, QStringLiteral("zoom/pan redraw, waveform: slowest"), *std::max_element(times.begin(), times.end()),
           QStringLiteral("ms"));
    delete window;

    reviewDay(hours, parser.value(QStringLiteral("save-capture")));

    // Live at the board's rate, against idle stretches of the same length.
    const QString live = QStringLiteral("trends live at the board's rate (%1 s stretches)").arg(seconds);
    ReadingHistory liveHistory;
    std::int64_t at = 0;
    const double idle = feedLive(nullptr, at, seconds);
    at = 0;
    const double closed = feedLive(&liveHistory, at, seconds);
    TrendsWindow liveWindow(liveHistory);
    liveWindow.setSpan(TrendTimeView::Span::OneMinute);
    liveWindow.follow();
    liveWindow.show();
    settle(500);
    const int redrawsBefore = liveWindow.redraws();
    const double open = feedLive(&liveHistory, at, seconds);
    const double idle2 = feedLive(nullptr, at, seconds);
    const double floor = std::min(idle, idle2);
    result(live, QStringLiteral("idle floor: CPU of one core"), 100.0 * floor / seconds, QStringLiteral("%"));
    result(live, QStringLiteral("window closed, above the floor"), 100.0 * (closed - floor) / seconds,
           QStringLiteral("%"));
    result(live, QStringLiteral("window open following, above closed"), 100.0 * (open - closed) / seconds,
           QStringLiteral("%"));
    result(live, QStringLiteral("redraws a second while following"), (liveWindow.redraws() - redrawsBefore) / seconds,
           QStringLiteral("1/s"));
    result(live, QStringLiteral("last live redraw"), liveWindow.lastRedrawMs(), QStringLiteral("ms"));
    return 0;
}
