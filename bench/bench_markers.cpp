// A review with very many markers: how long the Trends window takes to open
// on it and to draw it again, and what one marker change costs.
//
//   open       --review of a capture holding --markers markers (made first,
//              not timed): the capture read, and the window shown and drawn
//              on the whole recording.
//   redraw     a zoom or pan (whole, a third, a pan, a tenth): the median and
//              the slowest of the redraws, drawing and painting.
//   change     one marker added, as M does in a review: the record written,
//              the markers shown again and the window redrawn.
//
//   talvo_bench_markers [--markers 100000] [--minutes 60] [--redraws 20]

#include "app/CaptureTrends.h"
#include "bench/BenchReport.h"
#include "tests/app/GasCapture.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace benchreport;

int main(int argc, char* argv[])
{
    preferOffscreen();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("markers"), QStringLiteral("markers in the capture"), QStringLiteral("N"), "100000"});
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("length of the capture"), QStringLiteral("M"), "60"});
    parser.addOption({QStringLiteral("redraws"), QStringLiteral("zooms and pans timed"), QStringLiteral("N"), "20"});
    parser.process(app);
    const int count = parser.value(QStringLiteral("markers")).toInt();
    const double minutes = parser.value(QStringLiteral("minutes")).toDouble();
    const int redraws = parser.value(QStringLiteral("redraws")).toInt();
    const QString name = QStringLiteral("review of %1 min with %2 markers").arg(minutes).arg(count);

    gascapture::Bench bench = gascapture::breathSimulatorHours(minutes / 60);
    const double spanMs = minutes * 60'000 - 1000;
    for (int i = 0; i < count; ++i)
        bench.markers.emplace_back(std::uint32_t(500 + spanMs * i / std::max(1, count)), QStringLiteral("m%1").arg(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("markers.tcap"));
    if (!gascapture::write(path, gascapture::make(bench))) {
        std::fprintf(stderr, "the capture could not be written\n");
        return 1;
    }

    const double start = wallSeconds();
    CaptureTrends review;
    if (const QString error = review.open(path); !error.isEmpty()) {
        std::fprintf(stderr, "not reviewed: %s\n", qPrintable(error));
        return 1;
    }
    result(name, QStringLiteral("capture read"), (wallSeconds() - start) * 1000, QStringLiteral("ms"));
    review.show();
    TrendsWindow* window = review.window();
    window->plotArea()->repaint();
    QApplication::processEvents();
    result(name, QStringLiteral("opened to the whole recording shown"), (wallSeconds() - start) * 1000,
           QStringLiteral("ms"));
    result(name, QStringLiteral("markers in the history"), double(review.history().markers().size()),
           QStringLiteral("markers"));

    std::vector<double> times;
    const std::int64_t first = review.history().firstMs();
    const std::int64_t last = review.history().lastMs();
    for (int i = 0; i < redraws; ++i) {
        const double t0 = wallSeconds();
        switch (i % 4) {
        case 0: window->view().fit(first, last); break;
        case 1: window->view().zoom(0.33, first + (last - first) / 3, first, last); break;
        case 2: window->view().pan((last - first) / 50, first, last); break;
        case 3: window->view().zoom(0.1, first + (last - first) / 2, first, last); break;
        }
        window->refresh();
        window->plotArea()->repaint();
        times.push_back((wallSeconds() - t0) * 1000.0);
    }
    result(name, QStringLiteral("zoom/pan redraw: median"), median(times), QStringLiteral("ms"));
    result(name, QStringLiteral("zoom/pan redraw: slowest"), *std::max_element(times.begin(), times.end()),
           QStringLiteral("ms"));

    window->view().fit(first, last);
    const double c0 = wallSeconds();
    review.addMarker(QStringLiteral("one more"), first + (last - first) / 2);
    window->plotArea()->repaint();
    result(name, QStringLiteral("one marker added, shown"), (wallSeconds() - c0) * 1000, QStringLiteral("ms"));
    return 0;
}
