/*
 * Reads a capture file in two passes into a CaptureRun. The first pass hashes every byte for the
 * SHA-256, and the second replays the records through a RunCollector and a marker listener. Before
 * the replay, the file is scanned for damage, and a damaged capture is replayed only through a
 * device bounded at the damage's good end. The analysis functions then move the compact waveform
 * out of the run, so readCaptureRun must come before them and fills the waveform they take once.
 */
#include "app/CaptureRun.h"

#include "analysis/RunCollector.h"
#include "record/CaptureDamage.h"
#include "record/CaptureFile.h"
#include "record/WholeCapture.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <utility>

namespace {

// The markers with their texts, which the analysis's input leaves out.
class MarkerTexts final : public ReadingConsumer {
public:
    explicit MarkerTexts(std::vector<RunMarker>& markers)
        : markers_(markers)
    {
    }
    void reading(const Reading&) override { }
    void waveform(const WaveformSample&) override { }
    void textChanged(Readout, const QString&, std::int64_t) override { }
    void commandSent(const QByteArray&, std::int64_t) override { }
    // Marker times arrive in milliseconds and are kept in seconds, in the order the capture plays
    // them: a marker at 1500 ms becomes 1.5 s.
    void markerSet(const QString& text, std::int64_t timeMs) override
    {
        markers_.push_back({static_cast<double>(timeMs) / 1000.0, text});
    }

private:
    std::vector<RunMarker>& markers_;
};

} // namespace

QString readCaptureRun(const QString& path, CaptureRun& run, const CaptureRunProgress& progress)
{
    // Starts from an empty run, so no earlier read's markers or results are left over. The path is
    // set even when opening then fails.
    run = CaptureRun{};
    run.path = path;
    QFile in;
    if (QString why = openCaptureFile(in, path); !why.isEmpty())
        return why;

    const qint64 size = in.size();
    // Both passes count against twice the size. Hashing reports 0 to size, and replaying reports
    // size to 2·size. For a 10 MB file, 10 MB is reported done once hashing ends.
    if (progress)
        progress(0, 2 * size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!progress) {
        if (!hash.addData(&in))
            return in.errorString();
    } else {
        // In blocks, telling how far it has come.
        constexpr qint64 kBlock = 4 << 20;
        QByteArray block;
        for (qint64 done = 0;;) {
            block = in.read(kBlock);
            // An empty read is either the end of the file or a read error; atEnd tells them apart.
            if (block.isEmpty()) {
                if (!in.atEnd())
                    return in.errorString();
                break;
            }
            hash.addData(block);
            done += block.size();
            progress(done, 2 * size);
        }
    }
    run.sha256 = hash.result().toHex();
    // Rewinds for the damage scan, which must read from the first byte.
    if (!in.seek(0))
        return in.errorString();

    // A damaged capture is read up to where its damage begins, which may be
    // before the reader would notice it.
    const std::optional<CaptureDamage> damage = findCaptureDamage(in);
    // The damage scan moved the read position, so the replay needs its own rewind.
    if (!in.seek(0))
        return in.errorString();

    RunCollector collector(RunCollector::Waveform::Compact);
    MarkerTexts markers(run.markers);
    // The reader's count of bytes read is offset by the file size, which puts it in the second
    // half of the total.
    const CaptureProgress shown
        = progress ? CaptureProgress([&](qint64 read) { progress(size + read, 2 * size); }) : CaptureProgress();
    WholeCaptureResult played;
    if (damage) {
        BoundedDevice good(in, damage->goodEnd);
        played = playWholeCapture(good, {&collector, &markers}, shown);
        // The bounded device ends cleanly at goodEnd, so the damage found by the scan is what
        // stoppedAt reports.
        played.stoppedAt = damage->problem;
    } else {
        played = playWholeCapture(in, {&collector, &markers}, shown);
    }
    if (!played.error.isEmpty())
        return played.error;
    run.header = played.header;
    run.input = collector.take();
    run.waveform = collector.takeWaveform();
    run.lastRecordS = static_cast<double>(played.lastTimeMs) / 1000.0;
    run.records = played.records;
    run.stoppedAt = played.stoppedAt;
    return {};
}

analysis::Series takeRunWaveform(CaptureRun& run, std::vector<analysis::ClockSegment>* clock)
{
    // std::exchange leaves run.waveform empty, so a second call converts nothing.
    return analysis::waveformOnBoardClock(std::exchange(run.waveform, {}), run.input.rates, {}, clock);
}

analysis::RunResults analyseCaptureRun(CaptureRun& run)
{
    analysis::RunResults results;
    const analysis::Series waveform = takeRunWaveform(run, &results.clock);
    // A copy is sorted for the analysis, and run.input.markersS keeps its own order.
    std::vector<double> markers = run.input.markersS;
    std::sort(markers.begin(), markers.end());
    results.whole = analysis::analyseRange(waveform, run.input.readouts, markers, {});
    return results;
}
