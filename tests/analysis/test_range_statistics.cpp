// Statistics of the readouts over ranges of known readings: exact counts,
// means, sample standard deviations, extremes, ends and durations, and the
// table as tab-separated text and CSV.

#include "analysis/RangeStatistics.h"
#include "analysis/SeriesMath.h"
#include "analysis/TrendReadouts.h"

#include <QTest>

#include <cmath>

namespace {

// etCO2 (tenths) at t = 1000, 2000, …: 380, 390, 400, 410, 420 (38.0 … 42.0)
// Respiration (whole) at t = 1500, 2500, 3500: 12, 15, 18
// Pressure (whole) at t = 1000 only: 760
void fill(ReadingHistory& h)
{
    // The etCO2 readings go in as whole tenths; the expected figures in ranges_data show them as
    // 38.0 to 42.0, while respiration and pressure keep their whole values.
    const int etco2[] = {380, 390, 400, 410, 420};
    // Readings land at 1000, 2000 … 5000 ms, so a range over all of them spans 4 s from first to
    // last.
    for (int i = 0; i < 5; ++i)
        h.reading({Readout::Etco2, etco2[i], 1000 + 1000 * i});
    // Respiration sits 500 ms after each etCO2 reading, so the etCO2 ranges in ranges_data never
    // take in a respiration time by accident.
    const int resp[] = {12, 15, 18};
    for (int i = 0; i < 3; ++i)
        h.reading({Readout::Respiration, resp[i], 1500 + 1000 * i});
    // A single pressure reading, sharing its time with the first etCO2 value, gives the one-value
    // case where no standard deviation exists.
    h.reading({Readout::Pressure, 760, 1000});
}

// NaN stands for a missing figure, so two NaNs count as equal here; any other pair must agree to
// within 1e-9.
bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-9;
}

} // namespace

class TestRangeStatistics : public QObject {
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void reversedEndsAreOneRange();
    void largeValuesKeepTheirSpread();
    void missingBelowTwoValues_data();
    void missingBelowTwoValues();
    void tsvAndCsv();
};

void TestRangeStatistics::ranges_data()
{
    QTest::addColumn<int>("readout");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("duration");
    // Every expected figure that cannot be computed is NaN, and same() treats it as a match only
    // against another NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Readouts travel through the data table as int and are cast back to Readout in ranges().
    const int et = int(Readout::Etco2);
    const int rr = int(Readout::Respiration);
    const int pr = int(Readout::Pressure);
    // sd of 38, 39, 40, 41, 42 (n − 1): sqrt(10 / 4)
    QTest::newRow("etCO2 whole run") << et << qint64(0) << qint64(10000) << qint64(5) << 40.0 << std::sqrt(2.5) << 38.0
                                     << 42.0 << 38.0 << 42.0 << 4.0;
    // 2000 to 4000 ms takes in the readings at both ends: 39, 40, 41, giving mean 40, sd sqrt(2 /
    // 2) = 1 and a duration of 2 s.
    QTest::newRow("etCO2 ends inclusive")
        << et << qint64(2000) << qint64(4000) << qint64(3) << 40.0 << 1.0 << 39.0 << 41.0 << 39.0 << 41.0 << 2.0;
    // Only the reading at 2000 ms falls inside, so mean, min, max, first and last are all 39, sd
    // is missing and the duration is 0.
    QTest::newRow("etCO2 between values")
        << et << qint64(1001) << qint64(2999) << qint64(1) << 39.0 << nan << 39.0 << 39.0 << 39.0 << 39.0 << 0.0;
    // No reading falls between 1001 and 1999 ms, so the count is 0 and every figure, duration
    // included, is missing rather than 0.
    QTest::newRow("etCO2 no value") << et << qint64(1001) << qint64(1999) << qint64(0) << nan << nan << nan << nan
                                    << nan << nan << nan;
    QTest::newRow("etCO2 before the run")
        << et << qint64(-5000) << qint64(999) << qint64(0) << nan << nan << nan << nan << nan << nan << nan;
    // 12, 15, 18: mean 15, sd sqrt(18 / 2) = 3; whole numbers are not divided
    QTest::newRow("respiration") << rr << qint64(0) << qint64(4000) << qint64(3) << 15.0 << 3.0 << 12.0 << 18.0 << 12.0
                                 << 18.0 << 2.0;
    QTest::newRow("pressure single value")
        << pr << qint64(0) << qint64(10000) << qint64(1) << 760.0 << nan << 760.0 << 760.0 << 760.0 << 760.0 << 0.0;
    // FiO2 is never filled, so its row is empty over any range.
    QTest::newRow("never sent") << int(Readout::Fio2) << qint64(0) << qint64(10000) << qint64(0) << nan << nan << nan
                                << nan << nan << nan << nan;
}

void TestRangeStatistics::ranges()
{
    QFETCH(int, readout);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, count);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, duration);
    ReadingHistory h;
    fill(h);
    const ReadoutStatistics s = readoutStatistics(h, Readout(readout), from, to);
    QCOMPARE(s.count, count);
    QVERIFY2(same(s.mean, mean), qPrintable(QString::number(s.mean)));
    QVERIFY2(same(s.sd, sd), qPrintable(QString::number(s.sd)));
    QVERIFY(same(s.min, min));
    QVERIFY(same(s.max, max));
    QVERIFY(same(s.first, first));
    QVERIFY(same(s.last, last));
    // change is last minus first, which stays NaN whenever either end is missing.
    QVERIFY(same(s.change, last - first));
    QVERIFY(same(s.durationS, duration));
}

void TestRangeStatistics::reversedEndsAreOneRange()
{
    ReadingHistory h;
    fill(h);
    const RangeStatistics forward = rangeStatistics(h, 0, 3000);
    // Swapped ends are put back in order, 0 to 3000, and give the same counts as the forward
    // range.
    const RangeStatistics backward = rangeStatistics(h, 3000, 0);
    QCOMPARE(backward.fromMs, 0);
    QCOMPARE(backward.toMs, 3000);
    // The table holds one row per trend readout, including readouts with no readings.
    QCOMPARE(backward.rows.size(), kTrendReadouts.size());
    for (std::size_t i = 0; i < forward.rows.size(); ++i)
        QCOMPARE(backward.rows[i].count, forward.rows[i].count);
    // Row 0 is etCO2: readings at 1000, 2000 and 3000 ms fall inside, giving 3.
    QCOMPARE(backward.rows[0].count, 3);
}

void TestRangeStatistics::largeValuesKeepTheirSpread()
{
    // A big offset with a tiny spread: a one-pass sum of squares loses the
    // spread in rounding, the mean-centred pass keeps it.
    ReadingHistory h;
    // The values alternate between 1e9 and 1e9 + 1 at 0 … 999 ms. Each deviation from the mean is
    // 0.5, so the squares sum to 250, taken over n − 1 = 999.
    for (int i = 0; i < 1000; ++i)
        h.reading({Readout::Pressure, 1'000'000'000 + (i % 2), i});
    const ReadoutStatistics s = readoutStatistics(h, Readout::Pressure, 0, 999);
    QCOMPARE(s.count, 1000);
    QVERIFY(same(s.mean, 1'000'000'000.5));
    QVERIFY2(std::abs(s.sd - std::sqrt(250.0 / 999.0)) < 1e-9, qPrintable(QString::number(s.sd, 'g', 17)));
}

void TestRangeStatistics::missingBelowTwoValues_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("none") << QList<double>{} << nan << nan << nan << nan;
    QTest::newRow("one") << QList<double>{760} << 760.0 << nan << 760.0 << 760.0;
    // 759 and 761 are each 1 from the mean; 2 / (2 − 1) gives sd sqrt(2).
    QTest::newRow("two") << QList<double>{759, 761} << 760.0 << std::sqrt(2.0) << 759.0 << 761.0;
}

// The analysis's figures and the trends' range table follow one rule: a
// figure that does not exist is missing, never 0.
void TestRangeStatistics::missingBelowTwoValues()
{
    QFETCH(QList<double>, values);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, min);
    QFETCH(double, max);
    const std::vector<double> v(values.begin(), values.end());
    const analysis::Moments m = analysis::momentsOf(v);
    QCOMPARE(m.count, v.size());
    QVERIFY2(same(m.mean, mean), qPrintable(QString::number(m.mean)));
    QVERIFY2(same(m.sd, sd), qPrintable(QString::number(m.sd)));
    QVERIFY(same(m.min, min));
    QVERIFY(same(m.max, max));

    // The same values, stored as pressure readings 1000 ms apart, must give the same figures
    // through the range statistics as momentsOf gives directly.
    ReadingHistory h;
    for (qsizetype i = 0; i < values.size(); ++i)
        h.reading({Readout::Pressure, int(values[i]), 1000 * i});
    const ReadoutStatistics s = readoutStatistics(h, Readout::Pressure, 0, 10'000);
    QCOMPARE(s.count, std::int64_t(v.size()));
    QVERIFY(same(s.mean, mean));
    QVERIFY(same(s.sd, sd));
    QVERIFY(same(s.min, min));
    QVERIFY(same(s.max, max));
}

void TestRangeStatistics::tsvAndCsv()
{
    ReadingHistory h;
    fill(h);
    const RangeStatistics stats = rangeStatistics(h, 1000, 3000);
    // The second argument is the time origin: 1000 to 3000 ms prints as from_s 0 and to_s 2.
    const QStringList tsv = statisticsTsv(stats, 1000).split(u'\n');
    // A header, one line per readout, and the empty text after the last "\n".
    QCOMPARE(tsv.size(), int(kTrendReadouts.size()) + 2);
    QCOMPARE(tsv.last(), QString());
    QCOMPARE(tsv[0],
             QStringLiteral("readout\tunit\tfrom_s\tto_s\tcount\tmean\tsd\tmin\tmax\tfirst\tlast\tchange\t"
                            "duration_s"));
    // etCO2 over 1000 to 3000 ms: 38, 39, 40, giving count 3, mean 39, sd 1, min 38, max 40, first
    // 38, last 40, change 2 and a duration of 2 s.
    QCOMPARE(tsv[1], QStringLiteral("etCO2\tmmHg\t0\t2\t3\t39\t1\t38\t40\t38\t40\t2\t2"));
    // A readout with no value: a count of 0 and nothing else.
    QCOMPARE(tsv[4], QStringLiteral("FiO2\t%\t0\t2\t0\t\t\t\t\t\t\t\t"));
    // One value: no standard deviation.
    QVERIFY(tsv[7].startsWith(QStringLiteral("Ambient pressure\tmmHg\t0\t2\t1\t760\t\t760\t760\t760\t760\t0\t0")));

    const QStringList csv = statisticsCsv(stats, 1000).split(u'\n');
    // The CSV has the same rows as the TSV, with commas as separators.
    QCOMPARE(csv.size(), tsv.size());
    QCOMPARE(csv[1], QStringLiteral("etCO2,mmHg,0,2,3,39,1,38,40,38,40,2,2"));
    // inCO2 has no readings, so its row has the same empty fields, written as bare commas.
    QCOMPARE(csv[2], QStringLiteral("inCO2,mmHg,0,2,0,,,,,,,,"));
}

QTEST_GUILESS_MAIN(TestRangeStatistics)
#include "test_range_statistics.moc"
