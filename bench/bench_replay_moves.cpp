// What a replay's length and moves cost on a day's capture. A capture of
// the simulator's breath simulator at the board's rate is made in a
// temporary folder first (not timed), in records of --piece bytes (1 by
// default: every byte a record of its own, ~67 MB a day, more records than
// any port reading makes); then, timed:
//   length scan      the capture's length read at once (CaptureLength::of)
//   length on loop   the same as a replay finds it, a slice per event-loop
//                    turn: the wall time until known, and the longest turn
//                    the event loop waited on it
//   seek to the end  a replay moved from its start to its last record into
//                    a pipeline with the decoder only (no window), and the
//                    longest turn the event loop waited on that
//
//   talvo_bench_replay_moves [--hours H] [--runs N] [--piece BYTES]

#include "bench/BenchReport.h"
#include "record/CaptureLength.h"
#include "record/CaptureReader.h"
#include "record/ReplaySource.h"
#include "telemetry/ChunkPipeline.h"
#include "tests/app/GasCapture.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until `done`; returns the longest gap between two
// turns of it, in ms (a 0 ms timer fires once a turn).
double longestTurnUntil(const std::function<bool()>& done)
{
    QTimer probe;
    QElapsedTimer since;
    double longest = 0;
    since.start();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        since.restart();
    });
    probe.start(0);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return longest;
}

// The same records' bytes in pieces of at most `piece` bytes, each at its record's time.
QByteArray inPieces(const QByteArray& capture, int piece)
{
    QBuffer in;
    in.setData(capture);
    in.open(QIODevice::ReadOnly);
    CaptureReader reader(in);
    reader.readHeader();
    QByteArray out = capture.left(reader.offset());
    out.reserve(capture.size() * (piece + capture::kRecordHeadBytes) / piece);
    capture::Record record;
    while (reader.next(record)) {
        for (qsizetype at = 0; at < record.bytes.size(); at += piece)
            capture::appendRecord(out, record.direction, record.timeMs,
                                  record.bytes.sliced(at, std::min<qsizetype>(piece, record.bytes.size() - at)));
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"hours", "Length of the capture in hours (default 24).", "H", "24"});
    parser.addOption({"runs", "Runs to take the median of (default 3).", "N", "3"});
    parser.addOption({"piece", "Bytes a record holds at most (default 1).", "BYTES", "1"});
    parser.process(app);
    const double hours = std::max(0.1, parser.value("hours").toDouble());
    const int runs = std::max(1, parser.value("runs").toInt());
    const int piece = std::clamp(parser.value("piece").toInt(), 1, capture::kMaxRecordBytes);

    const double made = benchreport::wallSeconds();
    const gascapture::Bench bench = gascapture::breathSimulatorHours(hours);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.tcap"));
    {
        const QByteArray bytes = inPieces(gascapture::make(bench), piece);
        if (!gascapture::write(path, bytes))
            return 1;
        std::fprintf(stderr, "capture of %.1f h: %.1f MB, made in %.1f s\n", hours, bytes.size() / 1e6,
                     benchreport::wallSeconds() - made);
    }
    const QString day = QStringLiteral("%1 h capture").arg(hours);

    std::vector<double> scan;
    qint64 lengthMs = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = benchreport::wallSeconds();
        lengthMs = CaptureLength::of(path);
        scan.push_back(benchreport::wallSeconds() - start);
    }
    std::fprintf(stderr, "length %lld ms\n", static_cast<long long>(lengthMs));
    benchreport::result("replay", QStringLiteral("length scan, %1").arg(day), benchreport::median(scan) * 1000, "ms");

    std::vector<double> onLoop;
    std::vector<double> scanTurn;
    for (int i = 0; i < runs; ++i) {
        CaptureLength length;
        const double start = benchreport::wallSeconds();
        length.start(path);
        scanTurn.push_back(longestTurnUntil([&] { return length.isKnown(); }));
        onLoop.push_back(benchreport::wallSeconds() - start);
        if (length.lengthMs() != lengthMs)
            std::fprintf(stderr, "the scans disagree\n");
    }
    benchreport::result("replay", QStringLiteral("length on the event loop, %1").arg(day),
                        benchreport::median(onLoop) * 1000, "ms");
    benchreport::result("replay", QStringLiteral("length: longest event-loop turn"), benchreport::median(scanTurn),
                        "ms");

    std::vector<double> seek;
    std::vector<double> seekTurn;
    for (int i = 0; i < runs; ++i) {
        ChunkPipeline pipeline;
        ReplaySource replay(pipeline);
        if (!replay.open(path).isEmpty())
            return 1;
        replay.start();
        replay.pause();
        // The length scan out of the way first: its turns are not the seek's.
        longestTurnUntil([&] { return replay.lengthMs() >= 0; });
        const double start = benchreport::wallSeconds();
        replay.seek(lengthMs);
        seekTurn.push_back(longestTurnUntil([&] { return !replay.isSeeking(); }));
        seek.push_back(benchreport::wallSeconds() - start);
    }
    benchreport::result("replay", QStringLiteral("seek to the end, %1").arg(day), benchreport::median(seek) * 1000,
                        "ms");
    benchreport::result("replay", QStringLiteral("seek: longest event-loop turn"), benchreport::median(seekTurn), "ms");
    return 0;
}
