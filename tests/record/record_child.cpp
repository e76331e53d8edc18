// The program as main() puts it together, recording from the start on one
// serial device: record_child DEVICE BASE [--fsize BYTES]. For the tests
// that kill a recording program or make its files hit a size limit.
//
// It prints "recording" once the recording runs, "failed: REASON" when a
// write error stops it, and "sweep N" whenever the chart has moved on, so a
// test can see that live data still shows.

#include "app/RecordingControl.h"
#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"
#include "ui/WaveformChart.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: record_child DEVICE BASE [--fsize BYTES]\n");
        return 2;
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--fsize")); at > 0 && at + 1 < args.size()) {
        // Writes past the limit fail with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{args.at(at + 1).toULongLong(), args.at(at + 1).toULongLong()};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    Board board(std::make_unique<QtSerialBackend>(), onlyPort1(args.at(1)));
    RecordingControl& recording = board.session->recording();
    QObject::connect(&recording.recorder(), &Recorder::failed, [](const QString& reason) {
        std::printf("failed: %s\n", qPrintable(reason));
        std::fflush(stdout);
    });
    if (const QString error = recording.startRecording(args.at(2)); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    board.window->Load();
    std::printf("recording\n");
    std::fflush(stdout);

    QTimer sweep;
    int last = -1;
    QObject::connect(&sweep, &QTimer::timeout, [&] {
        const int now = board.window->chart()->SweepX();
        if (now != last) {
            last = now;
            std::printf("sweep %d\n", now);
            std::fflush(stdout);
        }
    });
    sweep.start(100);
    return app.exec();
}
