// The program as it runs for real: the main window with the real serial
// backend on a pseudo-terminal, on whatever platform Qt is given (the bench
// script runs it under Xvfb with the xcb platform, so painting goes to an X
// server as on a desktop). Reports the process's CPU use over the stream
// (user + system of all threads, from /proc/self/stat, as a percentage of
// one core; less the thread that plays the board, when there is one) and
// whether every byte written was read and decoded.
//
// Two ways to get bytes:
//   --expect N        the ports come from TALVO_COM1..8 as in the program
//                     (the script points COM1 at the board simulator, run
//                     with --bytes N); ends once N bytes have been read.
//   --feed RATE       makes its own pseudo-terminal and writes the mixed
//                     stream to it at RATE bytes/s for --seconds S;
//   --feed board      the same stream, each value at the moment the board
//                     sends it (about 96 bytes/s): the real rate, the same
//                     bytes at the same moments in every run.
// Either way it gives up after --timeout seconds.
//   --record BASE     records the session to BASE.tcap and BASE.csv from
//                     the start, as `talvo_to_pc --record BASE` does.

#include "app/ImageTransfer.h"
#include "app/PortMapFromEnvironment.h"
#include "app/RecordingControl.h"
#include "bench/BenchReport.h"
#include "bench/BenchStreams.h"
#include "bench/CountingBackend.h"
#include "bench/PacedPtyWriter.h"
#include "link/QtSerialBackend.h"
#include "telemetry/ReadingLog.h"
#include "tests/support/BoardFixture.h"
#include "tests/support/PtyPair.h"
#include "ui/ReadoutLabel.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <optional>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether the window's readouts show what a plain decoder makes of `stream`.
bool readoutsMatch(Form1& window, const QByteArray& stream)
{
    ReadingLog expected;
    Decoder decoder(expected);
    decoder.feed(QByteArrayView(stream));
    for (int r = 0; r < kReadoutCount; ++r) {
        const auto readout = static_cast<Readout>(r);
        if (window.readout(readout)->text() != expected.text(readout).left(ReadoutLabel::kShownChars))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    chooseImageTransfer(); // as the program does
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"expect", "Bytes the board will send on COM1.", "N"});
    options.addOption(
        {"feed", "Write the mixed stream to an own pty at RATE bytes/s, or as the board does.", "RATE|board"});
    options.addOption({"seconds", "How long to feed.", "S", "10"});
    options.addOption({"timeout", "Give up after this many seconds.", "S", "120"});
    options.addOption({"group", "Group name for the results.", "TEXT", "live"});
    options.addOption({"record", "Record the session to BASE.tcap and BASE.csv.", "BASE"});
    options.process(app);

    const bool feeding = options.isSet("feed");
    if (feeding == options.isSet("expect")) {
        std::fprintf(stderr, "give either --expect N or --feed RATE\n");
        return 2;
    }
    const QString group = options.value("group");

    std::optional<PtyPair> pty;
    QByteArray stream;
    std::vector<benchstreams::Burst> bursts;
    qint64 expected = options.value("expect").toLongLong();
    if (feeding) {
        pty.emplace();
        if (!pty->isValid()) {
            std::fprintf(stderr, "cannot make a pseudo-terminal\n");
            return 1;
        }
        const double seconds = options.value("seconds").toDouble();
        if (options.value("feed") == u"board") {
            bursts = benchstreams::boardPaced(static_cast<int>(seconds));
        } else {
            const double rate = options.value("feed").toDouble();
            bursts = benchstreams::atByteRate(
                benchstreams::make(benchstreams::Mix::Mixed, static_cast<qsizetype>(rate * seconds)), rate);
        }
        for (const benchstreams::Burst& b : bursts)
            stream.append(b.bytes);
        expected = stream.size();
    }

    auto backend = std::make_unique<CountingBackend>(std::make_unique<QtSerialBackend>());
    CountingBackend* counter = backend.get();
    // Fed by us on a pty of our own, or by the simulator on the ports the
    // environment names, as the program finds them.
    Board board(std::move(backend), pty ? onlyPort1(pty->slavePath()) : portMapFromEnvironment());
    Form1& window = *board.window;
    if (options.isSet("record")) {
        if (const QString error = board.session->recording().startRecording(options.value("record"));
            !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    window.Load();
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle(300); // the first frames and the start-up commands are not part of the stream

    QEventLoop streaming;
    double cpuEnd = 0;
    double wallEnd = 0;
    counter->whenRead(expected, [&] {
        cpuEnd = benchreport::procStatCpuSeconds();
        wallEnd = benchreport::wallSeconds();
        streaming.quit();
    });
    QTimer::singleShot(static_cast<int>(options.value("timeout").toDouble() * 1000), &streaming, &QEventLoop::quit);

    std::optional<PacedPtyWriter> writer;
    if (feeding)
        writer.emplace(*pty, std::move(bursts));
    const double cpuStart = benchreport::procStatCpuSeconds();
    const double wallStart = benchreport::wallSeconds();
    if (writer)
        writer->start();
    if (counter->bytesRead() < expected)
        streaming.exec();
    if (wallEnd == 0) { // gave up
        cpuEnd = benchreport::procStatCpuSeconds();
        wallEnd = benchreport::wallSeconds();
    }
    if (writer)
        writer->join();

    const double seconds = wallEnd - wallStart;
    // Our own writing thread is no part of the program.
    const double writerCpu = writer ? writer->cpuSeconds() : 0;
    benchreport::result(group, QStringLiteral("CPU of one core"), 100.0 * (cpuEnd - cpuStart - writerCpu) / seconds,
                        "%");
    benchreport::result(group, QStringLiteral("bytes expected"), static_cast<double>(expected), "bytes");
    benchreport::result(group, QStringLiteral("bytes lost"), static_cast<double>(expected - counter->bytesRead()),
                        "bytes");
    benchreport::result(group, QStringLiteral("stream time"), seconds, "s");
    if (writer) {
        benchreport::result(group, QStringLiteral("rate achieved"),
                            static_cast<double>(writer->bytesWritten()) / seconds, "bytes/s");
        benchreport::result(group, QStringLiteral("writer max lag"), writer->maxLagMs(), "ms");
        benchreport::result(group, QStringLiteral("readouts match the stream"), readoutsMatch(window, stream) ? 1 : 0,
                            "yes=1");
    }
    if (options.isSet("record"))
        benchreport::result(group, QStringLiteral("still recording at the end"),
                            board.session->recording().recorder().isRecording() ? 1 : 0, "yes=1");
    window.Shutdown();
    return 0;
}
