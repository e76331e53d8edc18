// Medians and quantiles over many values, found in passes that a cancelled
// measurement stops: the values found are those of a full sort, for arrays
// shorter and longer than one pass, of few distinct values or all distinct,
// in order, reversed or shuffled.

#include "analysis/OrderStatistic.h"
#include "analysis/SeriesMath.h"

#include <QTest>

#include <algorithm>
#include <random>

class TestOrderStatistic : public QObject {
    Q_OBJECT
private slots:
    void theSelectionIsASortsValue_data();
    void theSelectionIsASortsValue();
};

void TestOrderStatistic::theSelectionIsASortsValue_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct"); // 0: all distinct
    QTest::addColumn<QString>("order");
    for (const int count : {1, 2, 1000, 300'000}) {
        for (const int distinct : {0, 3, 400}) {
            for (const QString& order : {QStringLiteral("shuffled"), QStringLiteral("rising"), QStringLiteral("falling")}) {
                QTest::addRow("%d values, %d distinct, %s", count, distinct, qPrintable(order))
                    << count << distinct << order;
            }
        }
    }
}

void TestOrderStatistic::theSelectionIsASortsValue()
{
    QFETCH(int, count);
    QFETCH(int, distinct);
    QFETCH(QString, order);
    std::mt19937 random(std::uint32_t(count + distinct));
    std::vector<double> values(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = distinct ? double(random() % std::uint32_t(distinct)) / 10 : double(random()) / 1e3;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    if (order == QLatin1String("rising"))
        values = sorted;
    else if (order == QLatin1String("falling"))
        values.assign(sorted.rbegin(), sorted.rend());

    for (const double q : {0.0, 0.05, 0.25, 0.5, 0.9, 1.0}) {
        const std::size_t nth = std::size_t(q * double(count - 1));
        std::vector<double> selected = values;
        analysis::selectNth(selected, nth);
        QCOMPARE(selected[nth], sorted[nth]);
        QVERIFY(std::all_of(selected.begin(), selected.begin() + long(nth), [&](double v) { return v <= sorted[nth]; }));
        QVERIFY(std::all_of(selected.begin() + long(nth), selected.end(), [&](double v) { return v >= sorted[nth]; }));
        // The quantile interpolates between the order statistics.
        const double position = q * double(count - 1);
        const std::size_t lower = std::size_t(position);
        const double expected = lower + 1 < sorted.size()
                                    ? sorted[lower] + (sorted[lower + 1] - sorted[lower]) * (position - double(lower))
                                    : sorted[lower];
        QCOMPARE(analysis::quantileOf(values, q), expected);
    }
}

QTEST_GUILESS_MAIN(TestOrderStatistic)
#include "test_order_statistic.moc"
