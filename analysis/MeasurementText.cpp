/*
 * Makes the words and figures a person reads from a MeasurementResult. measurementText fills each
 * column in turn. The title comes from kResultKinds with %n and %r replaced. The result joins the
 * values with commas and adds the not-measured reason after a semicolon, and the tolerance figures
 * each get ±. An empty result, reference or tolerance shows "-", while an empty note stays empty.
 * Each quantity has fixed decimals and its unit from unitOf; milliseconds are kept in seconds and
 * scaled only here.
 */
#include "analysis/MeasurementText.h"

#include "protocol/ReadoutTable.h"

#include <QStringList>

#include <cmath>

namespace analysis {

namespace {

int decimalsOf(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Level: return 2;
    case Quantity::PerHour: return 3;
    case Quantity::Milliseconds: return 0;
    case Quantity::Seconds: return 2;
    case Quantity::Count: return 0;
    case Quantity::Ratio: return 3;
    case Quantity::Percent: return 2;
    }
    return 2;
}

QString numberText(const ResultValue& v)
{
    // Milliseconds are stored in seconds: 0.0456 with no decimals reads "46".
    const double shown = v.quantity == Quantity::Milliseconds ? v.value * 1000 : v.value;
    return QString::number(shown, 'f', decimalsOf(v.quantity));
}

QString withUnit(const QString& number, const ResultValue& v)
{
    const QString unit = unitOf(v.quantity, v.readout);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString labelled(const QString& label, const QString& text)
{
    return label.isEmpty() ? text : label + QLatin1Char(' ') + text;
}

QString joined(const std::vector<ResultValue>& values, bool halfWidths)
{
    QStringList parts;
    for (const ResultValue& v : values) {
        // Tolerances are half-widths, so each figure gets a ± before it: a Level of 0.5 reads
        // "±0.50" followed by its unit.
        const QString number = (halfWidths ? QStringLiteral("\u00B1") : QString()) + numberText(v);
        parts << labelled(v.label, withUnit(number, v));
    }
    return parts.join(QStringLiteral(", "));
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString whatOf(const MeasurementResult& r)
{
    const std::string_view title = resultKindInfo(r.kind).title;
    QString what = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    // Only the rise and fall titles hold %n; other titles are left unchanged.
    what.replace(QStringLiteral("%n"), QString::number(r.number));
    if (what.contains(QStringLiteral("%r"))) {
        // With no readout the waveform's title fills %r, as readoutUnit uses etCO2's unit for the
        // waveform.
        const std::string_view readout = r.readout ? readoutInfo(*r.readout).title : kWaveformInfo.title;
        what.replace(QStringLiteral("%r"), QString::fromUtf8(readout.data(), static_cast<qsizetype>(readout.size())));
    }
    return what;
}

} // namespace

QString rangeText(TimeRange range)
{
    if (!std::isfinite(range.from) && !std::isfinite(range.to))
        return QStringLiteral("whole run");
    const auto end = [](double t, const QString& open) {
        return std::isfinite(t) ? QString::number(t, 'f', 2) + QStringLiteral(" s") : open;
    };
    return end(range.from, QStringLiteral("start")) + QStringLiteral(" to ") + end(range.to, QStringLiteral("end"));
}

QString verdictText(std::optional<bool> pass)
{
    if (!pass)
        return QStringLiteral("-");
    return *pass ? QStringLiteral("pass") : QStringLiteral("FAIL");
}

QString valueText(const ResultValue& value)
{
    return labelled(value.label, withUnit(numberText(value), value));
}

MeasurementText measurementText(const MeasurementResult& r)
{
    MeasurementText t;
    t.range = rangeText(r.range);
    t.verdict = verdictText(r.pass);
    if (r.kind == ResultKind::Written) {
        // A Written result's texts are shown as kept; only its reference and tolerance fall back
        // to "-".
        const WrittenResult w = r.written.value_or(WrittenResult{});
        t.what = w.what;
        t.result = w.result;
        t.reference = orDash(w.reference);
        t.tolerance = orDash(w.tolerance);
        t.note = w.note;
        return t;
    }
    t.what = whatOf(r);
    QStringList result;
    if (!r.values.empty())
        result << joined(r.values, false);
    if (!r.notMeasured.isEmpty())
        result << r.notMeasured;
    t.result = orDash(result.join(QStringLiteral("; ")));
    t.reference = orDash(joined(r.reference, false));
    t.tolerance = orDash(joined(r.tolerance, true));
    QStringList notes;
    if (!r.note.isEmpty())
        notes << r.note;
    // The hand-marker caution is built here from the flag and placed after any stored note.
    if (r.fromHandMarker)
        notes << QStringLiteral("from a marker set by hand: as exact as the hand");
    t.note = notes.join(QStringLiteral("; "));
    return t;
}

} // namespace analysis
