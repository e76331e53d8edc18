// Recording's two throughput figures, on captures made in memory the way
// the recorder writes them:
//   export   capture to CSV without a window (the --export-csv path), MB of
//            capture per second; once for the board's own stream (one
//            record per burst, as read at the real rate) and once for the
//            line kept full (16-byte records, as read at 960 bytes/s)
//   record   what the recorder costs at the board's rate: an hour of the
//            board's stream handed to it burst by burst, with a flush every
//            quarter of a board second and a sync to the disk every board
//            second, as the timers do live; CPU time over the hour, as a
//            percentage of one core
//   replay   as fast as possible through the real main window on Qt's
//            offscreen platform, MB of capture per second
//
//   talvo_bench_record [--hours H] [--line-mb M] [--replay-mb R] [--runs N]

#include "app/RecordingControl.h"
#include "bench/BenchReport.h"
#include "bench/BenchStreams.h"
#include "record/CaptureFormat.h"
#include "record/CsvExport.h"
#include "record/Recorder.h"
#include "telemetry/ChunkPipeline.h"
#include "tests/support/ShownFakeBoard.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray captureHeader()
{
    capture::Header header;
    header.startWallMs = 1'765'000'000'000;
    header.port = QStringLiteral("COM1");
    header.device = QStringLiteral("/dev/ttyS0");
    header.programVersion = QStringLiteral("1.0.0");
    QByteArray out;
    capture::appendHeader(out, header);
    return out;
}

// The board's own stream for `hours`, one record per burst at its moment.
QByteArray boardCapture(double hours)
{
    const std::vector<benchstreams::Burst> hour = benchstreams::boardPaced(3600);
    QByteArray out = captureHeader();
    const int wholeHours = std::max(1, static_cast<int>(hours + 0.5));
    for (int h = 0; h < wholeHours; ++h) {
        for (const benchstreams::Burst& b : hour) {
            const auto ms = static_cast<std::uint32_t>((h * 3600.0 + b.atSeconds) * 1000.0);
            for (qsizetype at = 0; at < b.bytes.size(); at += capture::kMaxRecordBytes)
                capture::appendRecord(
                    out, capture::Direction::In, ms,
                    b.bytes.sliced(at, std::min<qsizetype>(capture::kMaxRecordBytes, b.bytes.size() - at)));
        }
    }
    return out;
}

// The line kept full: `megabytes` of the mixed stream in 16-byte records, 960 bytes a second.
QByteArray lineRateCapture(double megabytes)
{
    const QByteArray stream
        = benchstreams::make(benchstreams::Mix::Mixed, static_cast<qsizetype>(megabytes * 1e6 * 16 / 23));
    QByteArray out = captureHeader();
    for (qsizetype at = 0; at < stream.size(); at += 16) {
        const auto ms = static_cast<std::uint32_t>(at * 1000 / 960);
        capture::appendRecord(out, capture::Direction::In, ms,
                              stream.sliced(at, std::min<qsizetype>(16, stream.size() - at)));
    }
    return out;
}

qint64 csvBytes(const QByteArray& capture)
{
    QBuffer in;
    in.setData(capture);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    exportCaptureToCsv(in, out);
    return out.size();
}

double exportSeconds(const QByteArray& capture)
{
    QBuffer in;
    in.setData(capture);
    in.open(QIODevice::ReadOnly);
    QFile out(QStringLiteral("/dev/null"));
    out.open(QIODevice::WriteOnly);
    const double start = benchreport::wallSeconds();
    const CsvExportResult result = exportCaptureToCsv(in, out);
    const double seconds = benchreport::wallSeconds() - start;
    if (!result.headerRead || result.stoppedAt)
        std::fprintf(stderr, "the capture did not read back whole\n");
    return seconds;
}

void reportExport(const QString& name, const QByteArray& capture, int runs)
{
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i)
        rates.push_back(capture.size() / 1e6 / exportSeconds(capture));
    benchreport::result(QStringLiteral("export to CSV (no window)"), name + QStringLiteral(": capture size"),
                        capture.size() / 1e6, "MB");
    benchreport::result(QStringLiteral("export to CSV (no window)"), name + QStringLiteral(": throughput"),
                        benchreport::median(rates), "MB/s");
    // One row of 40 to 60 bytes per value: the CSV is many times the capture.
    const double ratio = static_cast<double>(csvBytes(capture)) / capture.size();
    benchreport::result(QStringLiteral("export to CSV (no window)"),
                        name + QStringLiteral(": CSV bytes per capture byte"), ratio, "x");
    benchreport::result(QStringLiteral("export to CSV (no window)"), name + QStringLiteral(": CSV written"),
                        benchreport::median(rates) * ratio, "MB/s");
}

// CPU seconds the recorder takes for an hour of the board's stream, with a
// flush every quarter of a board second. Its syncs go by its own clock,
// which runs much faster than the board's here: they are measured apart.
double recordingCpuSeconds(const std::vector<benchstreams::Burst>& hour)
{
    QTemporaryDir dir;
    // The live path: the pipeline decodes, the recorder writes both files.
    ChunkPipeline pipeline;
    Recorder recorder;
    recorder.follow(&pipeline.decoder());
    pipeline.addReadingConsumer(recorder);
    pipeline.addByteConsumer(recorder);
    const Recorder::Source source{QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0"), QStringLiteral("1.0.0")};
    if (!recorder.start(dir.filePath(QStringLiteral("cost")), source).isEmpty())
        return -1;
    const double start = benchreport::processCpuSeconds();
    double nextFlush = 0.25;
    for (const benchstreams::Burst& b : hour) {
        for (; b.atSeconds >= nextFlush; nextFlush += 0.25)
            recorder.flush();
        pipeline.receive(b.bytes, static_cast<std::int64_t>(b.atSeconds * 1000));
    }
    recorder.stop();
    return benchreport::processCpuSeconds() - start;
}

double replayRate(const QByteArray& capture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replay.tcap"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(capture) != capture.size())
        return 0;
    file.close();

    ShownFakeBoard board;
    RecordingControl& recording = board.session->recording();
    recording.setReplaySpeed(ReplaySource::kAsFastAsPossible);
    QEventLoop loop;
    QObject::connect(&recording, &RecordingControl::replayFinished, &loop, &QEventLoop::quit);
    const double start = benchreport::wallSeconds();
    if (!recording.startReplay(path).isEmpty())
        return 0;
    loop.exec();
    return capture.size() / 1e6 / (benchreport::wallSeconds() - start);
}

} // namespace

int main(int argc, char* argv[])
{
    benchreport::preferOffscreen();
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"hours", "Hours of the board's own stream to export.", "H", "24"});
    options.addOption({"line-mb", "MB of capture of the line kept full to export.", "M", "40"});
    options.addOption({"replay-mb", "MB of capture (the line kept full) to replay.", "R", "4"});
    options.addOption({"runs", "Runs of each export.", "N", "5"});
    options.process(app);
    const int runs = options.value("runs").toInt();

    reportExport(QStringLiteral("board's stream, %1 h").arg(options.value("hours")),
                 boardCapture(options.value("hours").toDouble()), runs);
    reportExport(QStringLiteral("line kept full"), lineRateCapture(options.value("line-mb").toDouble()), runs);

    {
        const std::vector<benchstreams::Burst> hour = benchstreams::boardPaced(3600);
        std::vector<double> costs;
        for (int i = 0; i < runs; ++i)
            costs.push_back(recordingCpuSeconds(hour));
        benchreport::result(QStringLiteral("recording at the board's rate (no window)"),
                            QStringLiteral("CPU of one core, without syncs"),
                            100.0 * benchreport::median(costs) / 3600.0, "%");
        // The syncs: one a second live, each of a small write.
        QTemporaryDir dir;
        BufferedFile file;
        file.open(dir.filePath(QStringLiteral("sync")), BufferedFile::Creation::NewOnly);
        const int syncs = 50;
        const double start = benchreport::processCpuSeconds();
        for (int i = 0; i < syncs; ++i) {
            file.append(QByteArray(100, 'x'));
            file.flush();
            file.syncToDisk();
        }
        const double perSync = (benchreport::processCpuSeconds() - start) / syncs;
        benchreport::result(QStringLiteral("recording at the board's rate (no window)"),
                            QStringLiteral("CPU of one core, two syncs a second"), 100.0 * 2 * perSync, "%");
    }

    std::vector<double> replays;
    const QByteArray replayCapture = lineRateCapture(options.value("replay-mb").toDouble());
    for (int i = 0; i < std::max(1, runs / 2); ++i)
        replays.push_back(replayRate(replayCapture));
    benchreport::result(QStringLiteral("replay as fast as possible (offscreen)"), QStringLiteral("throughput"),
                        benchreport::median(replays), "MB/s");
    return 0;
}
