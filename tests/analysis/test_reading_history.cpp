// The history: lookups by time, times that step back, texts kept where they
// change, markers in time order, the drawing envelope against a plain scan
// of every value, and snapshots that later changes leave as they were.

#include "analysis/HistoryInput.h"
#include "analysis/ReadingHistory.h"
#include "analysis/TrendEnvelope.h"

#include <QTest>

#include <cmath>
#include <random>
#include <thread>

// Each slot builds its own ReadingHistory, so no test depends on what another one left behind.
class TestReadingHistory : public QObject {
    Q_OBJECT
private slots:
    void valueAt_data();
    void valueAt();
    void timesNeverGoBack();
    void sourceTimesStayTheSource();
    void textsKeptWhereTheyChange();
    void markersInTimeOrder();
    void blocksAndBucketsAcrossTheirEdges();
    void envelopeMatchesAScan_data();
    void envelopeMatchesAScan();
    void fewValuesAreDrawnAsTheyAre();
    void gapsBreakTheLine();
    void clearForgetsEverything();
    void beyondWhatTimesHoldIsNotKept();
    void aSnapshotKeepsWhatWasThere();
};

// Each row is a lookup time checked against the four Etco2 readings that valueAt feeds in; the
// expected reading is the newest one at or before that time.
void TestReadingHistory::valueAt_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("time");
    // Nothing is found before 1000 ms; the value and time columns of this row are never read,
    // because QTEST is only reached when found is true.
    QTest::newRow("before the first") << qint64(999) << false << 0 << qint64(0);
    QTest::newRow("at the first") << qint64(1000) << true << 10 << qint64(1000);
    QTest::newRow("between") << qint64(1500) << true << 10 << qint64(1000);
    QTest::newRow("at a later one") << qint64(3000) << true << 30 << qint64(3000);
    // Both 20 and 21 were given the time 2000; the one added later wins.
    QTest::newRow("two at one time: the later") << qint64(2000) << true << 21 << qint64(2000);
    // There is no age limit on the lookup: 99999 ms, long after the last reading, still gives the
    // reading at 3000.
    QTest::newRow("after the last") << qint64(99999) << true << 30 << qint64(3000);
}

void TestReadingHistory::valueAt()
{
    QFETCH(qint64, at);
    QFETCH(bool, found);
    ReadingHistory h;
    h.reading({Readout::Etco2, 10, 1000});
    h.reading({Readout::Etco2, 20, 2000});
    h.reading({Readout::Etco2, 21, 2000});
    h.reading({Readout::Etco2, 30, 3000});
    const auto v = h.valueAt(Readout::Etco2, at);
    QCOMPARE(v.has_value(), found);
    if (found) {
        QTEST(v->value, "value");
        QTEST(qint64(v->timeMs), "time");
    }
    // Inco2 never received a reading, so every row must find nothing for it.
    QVERIFY(!h.valueAt(Readout::Inco2, at));
}

// A sample whose time is earlier than the one before it is kept, but it takes the previous time
// instead of its own.
void TestReadingHistory::timesNeverGoBack()
{
    ReadingHistory h;
    h.waveform({100, 5000});
    h.waveform({200, 4000}); // the clock stepped back
    h.waveform({300, 6000});
    const auto& w = h.waveformSeries();
    QCOMPARE(w.size(), 3u);
    // Trace: 5000, then 4000 held at 5000, then 6000, so index 1 reads 5000.
    QCOMPARE(h.timeOf(w, 1), 5000);
    // offsetOf turns a source time into the key the series searches on. Samples 0 and 1 both sit
    // at 5000, so lowerBound gives 0 and upperBound gives 2.
    QCOMPARE(w.lowerBound(h.offsetOf(5000)), 0u);
    QCOMPARE(w.upperBound(h.offsetOf(5000)), 2u);
    QCOMPARE(h.lastMs(), 6000);
}

void TestReadingHistory::sourceTimesStayTheSource()
{
    // A live session's clock is far from zero; what comes out is its own time.
    const qint64 t0 = 7'000'000'000'000;
    ReadingHistory h;
    QVERIFY(h.isEmpty());
    h.reading({Readout::Fio2, 209, t0});
    h.waveform({385, t0 + 20});
    QCOMPARE(h.firstMs(), t0);
    QCOMPARE(h.lastMs(), t0 + 20);
    // The lookup at t0 + 25 finds the sample at t0 + 20, the newest one at or before it.
    QCOMPARE(h.waveformAt(t0 + 25)->timeMs, t0 + 20);
    QCOMPARE(h.waveformAt(t0 + 25)->value, 385);
    QCOMPARE(h.valueAt(Readout::Fio2, t0 + 25)->value, 209);
}

// Only completed texts count, and a text is recorded only when it differs from the last completed
// text of the same readout. The events are WARMUP at 1000, Error's WARMUP at 2500, OK at 3000 and
// WARMUP at 5000. The partial WAR and the repeats at 2000 and 4000 add nothing.
void TestReadingHistory::textsKeptWhereTheyChange()
{
    ReadingHistory h;
    h.textChanged(Readout::Status, QStringLiteral("WAR"), 900);
    h.textCompleted(Readout::Status, QStringLiteral("WARMUP"), 1000);
    h.textCompleted(Readout::Status, QStringLiteral("WARMUP"), 2000);
    h.textCompleted(Readout::Error, QStringLiteral("WARMUP"), 2500); // another readout: its own change
    h.textCompleted(Readout::Status, QStringLiteral("OK"), 3000);
    h.textCompleted(Readout::Status, QStringLiteral("OK"), 4000);
    h.textCompleted(Readout::Status, QStringLiteral("WARMUP"), 5000);
    const auto& e = h.textEvents();
    QCOMPARE(e.size(), 4u);
    QCOMPARE(e[0].text, QStringLiteral("WARMUP"));
    QCOMPARE(e[0].timeMs, 1000);
    QCOMPARE(e[1].readout, Readout::Error);
    QCOMPARE(e[2].text, QStringLiteral("OK"));
    QCOMPARE(e[3].timeMs, 5000);
}

void TestReadingHistory::markersInTimeOrder()
{
    ReadingHistory h;
    h.markerSet(QStringLiteral("5 % CO2 on"), 3000);
    // addMarker returns the id that rename and remove use later. Because it is timed at 1000 it
    // sorts ahead of the marker set earlier at 3000.
    const int early = h.addMarker(QStringLiteral("flow 150"), 1000);
    // An empty text still makes a marker, which is why the count below is 3.
    h.markerSet(QString(), 5000);
    QCOMPARE(h.markers().size(), 3u);
    QCOMPARE(h.markers()[0].id, early);
    QCOMPARE(h.markers()[1].text, QStringLiteral("5 % CO2 on"));
    QVERIFY(h.renameMarker(early, QStringLiteral("flow 100")));
    QCOMPARE(h.markers()[0].text, QStringLiteral("flow 100"));
    QVERIFY(h.removeMarker(early));
    // A removed id is gone: removing it again and renaming it both report false.
    QVERIFY(!h.removeMarker(early));
    QVERIFY(!h.renameMarker(early, QString()));
    QCOMPARE(h.markers().size(), 2u);
    QCOMPARE(h.markers()[0].timeMs, 3000);
}

void TestReadingHistory::blocksAndBucketsAcrossTheirEdges()
{
    // Enough values to cross several blocks; each is its index, so every
    // lookup and extreme is known.
    using S = ReadingHistory::WaveSeries;
    // With 2 * kBlock + 77 samples the series fills two blocks and part of a third. Each value is
    // i % 30000 and each time is 10 * i, so any answer can be worked out from the index.
    const int n = int(S::kBlock) * 2 + 77;
    ReadingHistory h;
    for (int i = 0; i < n; ++i)
        h.waveform({i % 30000, 10 * i});
    const auto& w = h.waveformSeries();
    QCOMPARE(w.size(), std::size_t(n));
    // The indices checked sit on both sides of the bucket and block edges, plus the first and last
    // sample.
    for (int i : {0, 1, int(S::kBucket) - 1, int(S::kBucket), int(S::kBlock) - 1, int(S::kBlock), n - 1}) {
        QCOMPARE(w.lowerBound(10 * i), std::size_t(i));
        // A time of 10 * i - 5 falls between samples i - 1 and i, so lowerBound still gives i. For
        // i = 0 the time is -5, before every sample, and the answer is 0.
        QCOMPARE(w.lowerBound(10 * i - 5), std::size_t(i));
        QCOMPARE(w.upperBound(10 * i), std::size_t(i + 1));
        QCOMPARE(int(w.value(std::size_t(i))), i % 30000);
    }
    // The ranges are half-open [from, to): a single sample, short ranges, ranges crossing bucket
    // and block edges, and the whole series. Each is checked against a plain loop.
    const struct {
        int from, to;
    } ranges[] = {{0, 1}, {3, 60}, {63, 65}, {64, 128}, {5, 20000}, {100, n}, {0, n}};
    for (const auto& r : ranges) {
        auto mm = w.minMax(std::size_t(r.from), std::size_t(r.to));
        // The starting values lie outside 0..29999, so the first value in the range replaces both.
        int lo = 1 << 30, hi = -1;
        for (int i = r.from; i < r.to; ++i) {
            lo = std::min(lo, i % 30000);
            hi = std::max(hi, i % 30000);
        }
        QCOMPARE(int(mm.min), lo);
        QCOMPARE(int(mm.max), hi);
    }
    // An empty range (from == to) reports empty instead of an extreme.
    QVERIFY(w.minMax(10, 10).empty);
}

void TestReadingHistory::envelopeMatchesAScan_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("columns");
    // The third row runs past the data, which ends at 3,600,000 ms.
    QTest::newRow("whole, 1000 px") << qint64(0) << qint64(3'600'000) << 1000;
    QTest::newRow("middle, 317 px") << qint64(1'234'567) << qint64(2'345'678) << 317;
    QTest::newRow("past the end") << qint64(3'000'000) << qint64(9'000'000) << 800;
}

void TestReadingHistory::envelopeMatchesAScan()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, columns);
    // An hour of 50 Hz noise.
    ReadingHistory h;
    // 180,000 samples at 20 ms apart make 3,600,000 ms. The fixed seed makes the noise the same on
    // every run.
    std::mt19937 random(21);
    std::uniform_int_distribution<int> value(0, 1024);
    std::vector<int> values;
    for (int i = 0; i < 180'000; ++i) {
        values.push_back(value(random));
        h.waveform({values.back(), 20 * i});
    }
    PlotPoints points;
    // The keys come out in seconds, which is why they are multiplied by 1000 before being compared
    // with from, and the values are scaled by the 0.1 passed in.
    plotPoints(h.waveformSeries(), from, to, columns, 0.1, 1000, points);
    QVERIFY(points.envelope);
    // Each column adds at most a min and a max point, and there can be two more points beyond
    // those.
    QVERIFY(points.keys.size() <= 2 * std::size_t(columns) + 2);
    // Each column's min and max are those of the values in it.
    const double width = double(to - from) / columns;
    int checked = 0;
    // A drawn column is a pair of equal keys, min then max. Points that are not such a pair, or
    // that lie before from, are skipped.
    for (std::size_t p = 0; p + 1 < points.keys.size(); ++p) {
        if (points.keys[p] != points.keys[p + 1] || points.keys[p] * 1000 < from)
            continue;
        // Example: the middle row has width (2,345,678 - 1,234,567) / 317 ≈ 3505.08 ms, and the
        // key's offset divided by that width gives the column.
        const int c = int((points.keys[p] * 1000 - double(from)) / width);
        const auto columnStart = std::int64_t(std::floor(double(from) + width * c));
        const auto columnEnd = std::int64_t(std::floor(double(from) + width * (c + 1)));
        int lo = 1 << 30, hi = -1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::int64_t t = 20 * std::int64_t(i);
            // The first column includes from itself and the last includes to; the others are
            // half-open with floored edges, as the envelope divides them.
            if (t >= (c == 0 ? from : columnStart) && (c + 1 == columns ? t <= to : t < columnEnd)) {
                lo = std::min(lo, values[i]);
                hi = std::max(hi, values[i]);
            }
        }
        QCOMPARE(points.values[p], lo * 0.1);
        QCOMPARE(points.values[p + 1], hi * 0.1);
        ++checked;
        // Together with the loop's own step, this skips the max point of the pair just checked.
        ++p;
    }
    // Every column that holds a value was drawn.
    std::vector<bool> filled(std::size_t(columns), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double t = 20.0 * double(i);
        if (t >= double(from) && t <= double(to))
            filled[std::min(std::size_t(columns - 1), std::size_t((t - double(from)) / width))] = true;
    }
    // The count of checked pairs must equal the count of columns holding a sample: no column with
    // data is left out and no empty column is drawn.
    QCOMPARE(checked, int(std::count(filled.begin(), filled.end(), true)));
}

void TestReadingHistory::fewValuesAreDrawnAsTheyAre()
{
    ReadingHistory h;
    // Ten readings, 380..389, at 0..9000 ms.
    for (int i = 0; i < 10; ++i)
        h.reading({Readout::Etco2, 380 + i, 1000 * i});
    PlotPoints points;
    // The view [2.5 s, 6.5 s] draws 3..6 and one value either side.
    plotPoints(h.values(Readout::Etco2), 2500, 6500, 1000, 0.1, 10'000, points);
    QVERIFY(!points.envelope);
    QCOMPARE(points.keys, (std::vector<double>{2, 3, 4, 5, 6, 7}));
    QCOMPARE(points.values.front(), 38.2);
    QCOMPARE(points.values.back(), 38.7);
}

void TestReadingHistory::gapsBreakTheLine()
{
    ReadingHistory h;
    h.reading({Readout::Flowrate, 100, 0});
    h.reading({Readout::Flowrate, 100, 1000});
    h.reading({Readout::Flowrate, 150, 60'000}); // the board was away for a minute
    h.reading({Readout::Flowrate, 150, 61'000});
    PlotPoints points;
    plotPoints(h.values(Readout::Flowrate), 0, 61'000, 1000, 1, 10'000, points);
    // Four readings and one NaN point between 1000 and 60,000, so the line is not drawn across the
    // gap.
    QCOMPARE(points.keys.size(), 5u);
    QVERIFY(std::isnan(points.values[2]));
    QCOMPARE(points.values[3], 150.0);
}

void TestReadingHistory::clearForgetsEverything()
{
    ReadingHistory h;
    h.reading({Readout::Etco2, 1, 5});
    h.markerSet(QStringLiteral("m"), 6);
    h.clear();
    QVERIFY(h.isEmpty());
    QVERIFY(h.values(Readout::Etco2).empty());
    QVERIFY(h.markers().empty());
    h.reading({Readout::Etco2, 2, 50});
    // After clear, the first time comes from the next reading (50), not from the 5 seen before.
    QCOMPARE(h.firstMs(), 50);
}

void TestReadingHistory::beyondWhatTimesHoldIsNotKept()
{
    ReadingHistory h;
    h.waveform({1, 0});
    // With the first sample at 0, a time uint32 max ms later is still kept.
    h.waveform({2, qint64(std::numeric_limits<std::uint32_t>::max())});
    QVERIFY(!h.full());
    // One millisecond more is not kept: full() turns true and the series stays at two samples.
    h.waveform({3, qint64(std::numeric_limits<std::uint32_t>::max()) + 1});
    QVERIFY(h.full());
    QCOMPARE(h.waveformSeries().size(), 2u);
}

// A snapshot is read on a measurement's thread while the history goes on
// growing (into the block the snapshot ends in, and new ones), has markers
// changed and is cleared on its own thread: the snapshot reads what was
// there when it was taken, the same as the history read then.
void TestReadingHistory::aSnapshotKeepsWhatWasThere()
{
    using S = ReadingHistory::WaveSeries;
    // kBlock + 100 samples end inside the second block, which the later appends keep filling.
    const int n = int(S::kBlock) + 100;
    ReadingHistory h;
    h.commandSent(QByteArrayLiteral("S"), 0);
    for (int i = 0; i < n; ++i) {
        h.waveform({i % 1000, 20 * i});
        if (i % 50 == 0)
            h.reading({Readout::Etco2, i % 400, 20 * i});
    }
    const int marker = h.addMarker(QStringLiteral("before"), 1000);
    // then is the reference, read straight from the history before anything changes.
    const analysis::RunInput then = analysis::runInputFromHistory(h, h.firstMs(), h.lastMs());
    const std::int64_t lastThen = h.lastMs();

    const ReadingHistory::Snapshot snapshot = h.snapshot();
    analysis::RunInput read;
    // The reader ends at lastThen, so it asks for the same span as then while the main thread
    // appends up to 3n samples and changes the markers.
    std::thread reader([&] { read = analysis::runInputFromHistory(snapshot, 0, lastThen); });
    for (int i = n; i < 3 * n; ++i) {
        h.waveform({999, 20 * i});
        h.reading({Readout::Etco2, 999, 20 * i});
    }
    h.renameMarker(marker, QStringLiteral("renamed"));
    h.addMarker(QStringLiteral("later"), 2000);
    // The clear comes only after the reader has finished, and the snapshot is read once more after
    // it at the end.
    reader.join();
    h.clear();
    h.waveform({5, 0});

    // The snapshot still holds n samples, even though the history grew to 3n.
    QCOMPARE(snapshot.wave.size(), std::size_t(n));
    QCOMPARE(snapshot.values[readoutIndex(Readout::Etco2)].size(), std::size_t((n + 49) / 50));
    QCOMPARE(read.waveformMmhg, then.waveformMmhg);
    QCOMPARE(read.waveformArrivalS, then.waveformArrivalS);
    QCOMPARE(read.readouts[readoutIndex(Readout::Etco2)].v, then.readouts[readoutIndex(Readout::Etco2)].v);
    QCOMPARE(read.markersS, then.markersS);
    // Neither the rename nor the marker added after the snapshot shows up in it.
    QCOMPARE(snapshot.markers.size(), std::size_t(1));
    QCOMPARE(snapshot.markers.front().text, QStringLiteral("before"));
    // Still the same after the clear.
    const analysis::RunInput again = analysis::runInputFromHistory(snapshot, 0, lastThen);
    QCOMPARE(again.waveformMmhg, then.waveformMmhg);
    QCOMPARE(again.rates.size(), then.rates.size());
}

QTEST_GUILESS_MAIN(TestReadingHistory)
#include "test_reading_history.moc"
