/*
 * Computes each trend readout's figures over a time range of a ReadingHistory and writes them as a
 * TSV or CSV table. rangeStatistics orders the range's ends and calls readoutStatistics once per
 * entry of kTrendReadouts. readoutStatistics finds the values by binary search on the readout's
 * series and reduces them with momentsOf. table turns the rows into text cells under a fixed
 * header, and both writers share it, differing only in separator and CSV quoting.
 */
#include "analysis/RangeStatistics.h"

#include "analysis/SeriesMath.h"
#include "analysis/TrendReadouts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

ReadoutStatistics readoutStatistics(const ReadingHistory& history, Readout readout, std::int64_t fromMs,
                                    std::int64_t toMs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Count 0 with every figure NaN is the answer for an empty history, a reversed range or a
    // range holding no value, and the texts print those NaN cells empty.
    ReadoutStatistics s{readout, 0, nan, nan, nan, nan, nan, nan, nan, nan};
    if (history.isEmpty() || toMs < fromMs)
        return s;
    const ReadingHistory::ValueSeries& series = history.values(readout);
    // lowerBound of the start and upperBound of the end keep both ends inclusive: values at
    // offsets 0, 100 and 200 with a range of 100 to 200 give first 1 and end 3, which is two
    // values.
    const std::size_t first = series.lowerBound(history.offsetOf(fromMs));
    const std::size_t end = series.upperBound(history.offsetOf(toMs));
    if (first >= end)
        return s;

    const auto n = static_cast<std::int64_t>(end - first);
    const analysis::Moments m
        = analysis::momentsOf(end - first, [&series, first](std::size_t i) { return double(series.value(first + i)); });
    const auto scaled = [readout](double raw) { return readoutScaled(readout, raw); };

    s.count = n;
    s.mean = scaled(m.mean);
    s.sd = scaled(m.sd);
    s.min = scaled(m.min);
    s.max = scaled(m.max);
    s.first = scaled(series.value(first));
    s.last = scaled(series.value(end - 1));
    // The difference is taken on the raw values and then scaled once, like the other figures.
    s.change = scaled(double(series.value(end - 1)) - double(series.value(first)));
    // Duration runs between the first and last values found, not between the range's ends, so a
    // single value gives 0 s.
    s.durationS = double(series.time(end - 1) - series.time(first)) / 1000.0;
    return s;
}

RangeStatistics rangeStatistics(const ReadingHistory& history, std::int64_t fromMs, std::int64_t toMs)
{
    RangeStatistics stats{std::min(fromMs, toMs), std::max(fromMs, toMs), {}};
    stats.rows.reserve(kTrendReadouts.size());
    for (const TrendReadout& t : kTrendReadouts)
        stats.rows.push_back(readoutStatistics(history, t.readout, stats.fromMs, stats.toMs));
    return stats;
}

namespace {

QString number(double v)
{
    if (std::isnan(v))
        return {};
    // Six decimals at most, trailing zeros dropped: 38.5, not 38.500000.
    QString text = QString::number(v, 'f', 6);
    // With six fixed decimals the text has a point, so trailing zeros go and then a bare point:
    // 38.500000 becomes 38.5 and 2.000000 becomes 2.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value rounds to -0.000000, which trims to -0, so it is printed as 0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString csvField(const QString& text)
{
    // A field holding a comma, quote or newline is quoted and its quotes doubled, so a"b is
    // written as "a""b"; any other field passes unchanged.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QList<QStringList> table(const RangeStatistics& stats, std::int64_t originMs)
{
    QList<QStringList> lines;
    lines << QStringList{QStringLiteral("readout"),   QStringLiteral("unit"),  QStringLiteral("from_s"),
                         QStringLiteral("to_s"),      QStringLiteral("count"), QStringLiteral("mean"),
                         QStringLiteral("sd"),        QStringLiteral("min"),   QStringLiteral("max"),
                         QStringLiteral("first"),     QStringLiteral("last"),  QStringLiteral("change"),
                         QStringLiteral("duration_s")};
    // Range ends are written as seconds after originMs: fromMs 12500 with originMs 10000 gives
    // 2.5.
    const QString from = number(double(stats.fromMs - originMs) / 1000.0);
    const QString to = number(double(stats.toMs - originMs) / 1000.0);
    for (const ReadoutStatistics& r : stats.rows) {
        const TrendReadout* t = trendReadout(r.readout);
        // A readout without a trend entry gets an empty title and unit.
        lines << QStringList{t ? QString::fromUtf8(t->title.data(), qsizetype(t->title.size())) : QString(),
                             t ? QString::fromUtf8(t->unit.data(), qsizetype(t->unit.size())) : QString(),
                             from,
                             to,
                             QString::number(r.count),
                             number(r.mean),
                             number(r.sd),
                             number(r.min),
                             number(r.max),
                             number(r.first),
                             number(r.last),
                             number(r.change),
                             number(r.durationS)};
    }
    return lines;
}

} // namespace

QString statisticsTsv(const RangeStatistics& stats, std::int64_t originMs)
{
    QString out;
    for (const QStringList& line : table(stats, originMs))
        out += line.join(u'\t') + u'\n';
    return out;
}

QString statisticsCsv(const RangeStatistics& stats, std::int64_t originMs)
{
    QString out;
    for (const QStringList& line : table(stats, originMs)) {
        QStringList fields;
        for (const QString& f : line)
            fields << csvField(f);
        out += fields.join(u',') + u'\n';
    }
    return out;
}
