/*
 * Converts MeasurementResult to JSON and back, and takes units for quantities from the readout
 * table. Kinds, quantities and readouts are stored by their table key strings rather than their
 * enum numbers. Reading is strict for structured results: an unknown kind, quantity or readout
 * name, or a values, reference or tolerance entry that is not an array of valid values, rejects
 * the whole result. An object with no kind, or with kind "written", is read as the text-only
 * WrittenResult. A zero number and open range ends are left out or written as null, and read back
 * as defaults.
 */
#include "analysis/MeasurementResult.h"

#include "protocol/ReadoutTable.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

QString fromTable(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The waveform's samples are CO2 on etCO2's scale.
QString readoutUnit(std::optional<Readout> readout)
{
    return fromTable(readoutInfo(readout.value_or(Readout::Etco2)).shownUnit);
}

std::optional<Readout> readoutNamed(const QString& name)
{
    // A linear search of the table's names; an unknown name gives nothing, and the callers then
    // reject the object.
    for (const ReadoutInfo& info : kReadoutTable) {
        if (fromTable(info.name) == name)
            return info.readout;
    }
    return std::nullopt;
}

QJsonValue readoutJson(std::optional<Readout> readout)
{
    // No readout is written as null; resultFromJson reads a readout only when it is a string, so
    // null reads back as none.
    return readout ? QJsonValue(fromTable(readoutInfo(*readout).name)) : QJsonValue();
}

// Both directions go through this table. A Quantity missing here would be written with no quantity
// key and then rejected on reading.
constexpr std::array<std::pair<Quantity, std::string_view>, 7> kQuantityKeys{{
    {Quantity::Level, "level"},
    {Quantity::PerHour, "per-hour"},
    {Quantity::Milliseconds, "ms"},
    {Quantity::Seconds, "s"},
    {Quantity::Count, "count"},
    {Quantity::Ratio, "ratio"},
    {Quantity::Percent, "percent"},
}};

QJsonObject valueJson(const ResultValue& v)
{
    QJsonObject o{{"label", v.label}, {"value", v.value}};
    for (const auto& [quantity, key] : kQuantityKeys) {
        if (quantity == v.quantity)
            o[QLatin1String("quantity")] = fromTable(key);
    }
    // The readout key is written only when the value has one. On reading, any readout key present
    // whose name matches no row rejects the value.
    if (v.readout)
        o[QLatin1String("readout")] = readoutJson(v.readout);
    return o;
}

std::optional<ResultValue> valueFromJson(const QJsonObject& o)
{
    if (!o.value(QLatin1String("value")).isDouble())
        return std::nullopt;
    ResultValue v;
    v.label = o.value(QLatin1String("label")).toString();
    v.value = o.value(QLatin1String("value")).toDouble();
    const QString quantity = o.value(QLatin1String("quantity")).toString();
    bool known = false;
    // The loop does not stop at a match; the keys all differ, so at most one row matches.
    for (const auto& [q, key] : kQuantityKeys) {
        if (fromTable(key) == quantity) {
            v.quantity = q;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    if (o.contains(QLatin1String("readout"))) {
        v.readout = readoutNamed(o.value(QLatin1String("readout")).toString());
        if (!v.readout)
            return std::nullopt;
    }
    return v;
}

QJsonArray valuesJson(const std::vector<ResultValue>& values)
{
    QJsonArray array;
    for (const ResultValue& v : values)
        array.append(valueJson(v));
    return array;
}

std::optional<std::vector<ResultValue>> valuesFromJson(const QJsonValue& json)
{
    std::vector<ResultValue> values;
    // An absent or null entry counts as an empty list, so results saved without a reference or
    // tolerance still read; any other non-array fails.
    if (json.isUndefined() || json.isNull())
        return values;
    if (!json.isArray())
        return std::nullopt;
    for (const QJsonValue& item : json.toArray()) {
        auto v = valueFromJson(item.toObject());
        // One bad value rejects the whole list, and with it the result.
        if (!v)
            return std::nullopt;
        values.push_back(std::move(*v));
    }
    return values;
}

QJsonValue timeJson(double t)
{
    // Open ends (infinite or NaN) become null, since JSON holds only finite numbers.
    return std::isfinite(t) ? QJsonValue(t) : QJsonValue();
}

bool sameTime(double a, double b)
{
    // NaN never equals itself, so two NaN ends count as the same only through the isnan test.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// A measurement as an earlier version kept it: its text only.
std::optional<MeasurementResult> writtenFromJson(const QJsonObject& o)
{
    // Like a record, the old text form needs what and result as strings; the other texts default
    // to empty.
    if (!o.value(QLatin1String("what")).isString() || !o.value(QLatin1String("result")).isString())
        return std::nullopt;
    MeasurementResult r;
    r.kind = ResultKind::Written;
    WrittenResult w;
    w.what = o.value(QLatin1String("what")).toString();
    w.result = o.value(QLatin1String("result")).toString();
    w.reference = o.value(QLatin1String("reference")).toString();
    w.tolerance = o.value(QLatin1String("tolerance")).toString();
    w.note = o.value(QLatin1String("note")).toString();
    r.written = std::move(w);
    if (const QJsonValue from = o.value(QLatin1String("from")); from.isDouble())
        r.range.from = from.toDouble();
    if (const QJsonValue to = o.value(QLatin1String("to")); to.isDouble())
        r.range.to = to.toDouble();
    if (const QJsonValue pass = o.value(QLatin1String("pass")); pass.isBool())
        r.pass = pass.toBool();
    return r;
}

} // namespace

bool MeasurementResult::operator==(const MeasurementResult& o) const
{
    // Compares every field, with the range ends compared through sameTime, so a result with NaN
    // ends still equals its own copy.
    return kind == o.kind && readout == o.readout && number == o.number && sameTime(range.from, o.range.from)
        && sameTime(range.to, o.range.to) && values == o.values && reference == o.reference
        && tolerance == o.tolerance && pass == o.pass && notMeasured == o.notMeasured
        && note == o.note && fromHandMarker == o.fromHandMarker && written == o.written;
}

QString unitOf(Quantity quantity, std::optional<Readout> readout)
{
    switch (quantity) {
    case Quantity::Level: return readoutUnit(readout);
    case Quantity::PerHour: {
        const QString unit = readoutUnit(readout);
        // With no readout unit the rate reads "per hour"; otherwise "/h" follows the unit.
        return unit.isEmpty() ? QStringLiteral("per hour") : unit + QStringLiteral("/h");
    }
    case Quantity::Milliseconds: return QStringLiteral("ms");
    case Quantity::Seconds: return QStringLiteral("s");
    case Quantity::Percent: return QStringLiteral("%");
    case Quantity::Count:
    case Quantity::Ratio: return {};
    }
    // Reached only by a value outside the enumerators, since the switch lists each of them.
    return {};
}

QJsonObject resultToJson(const MeasurementResult& r)
{
    QJsonObject o;
    o[QLatin1String("kind")] = fromTable(resultKindInfo(r.kind).key);
    o[QLatin1String("from")] = timeJson(r.range.from);
    o[QLatin1String("to")] = timeJson(r.range.to);
    o[QLatin1String("pass")] = r.pass ? QJsonValue(*r.pass) : QJsonValue();
    // A Written result stores only its five texts with range and verdict; a missing written part
    // is stored as empty texts.
    if (r.kind == ResultKind::Written) {
        const WrittenResult w = r.written.value_or(WrittenResult{});
        o[QLatin1String("what")] = w.what;
        o[QLatin1String("result")] = w.result;
        o[QLatin1String("reference")] = w.reference;
        o[QLatin1String("tolerance")] = w.tolerance;
        o[QLatin1String("note")] = w.note;
        return o;
    }
    o[QLatin1String("readout")] = readoutJson(r.readout);
    // A zero number (no step) is left out; reading gives 0 back, because toInt defaults to 0.
    if (r.number > 0)
        o[QLatin1String("number")] = r.number;
    o[QLatin1String("values")] = valuesJson(r.values);
    o[QLatin1String("reference")] = valuesJson(r.reference);
    o[QLatin1String("tolerance")] = valuesJson(r.tolerance);
    if (!r.notMeasured.isEmpty())
        o[QLatin1String("notMeasured")] = r.notMeasured;
    if (!r.note.isEmpty())
        o[QLatin1String("note")] = r.note;
    if (r.fromHandMarker)
        o[QLatin1String("fromHandMarker")] = true;
    return o;
}

std::optional<MeasurementResult> resultFromJson(const QJsonObject& o)
{
    const QJsonValue kindJson = o.value(QLatin1String("kind"));
    // Without a kind: what an earlier version kept, text only.
    if (kindJson.isUndefined())
        return writtenFromJson(o);
    const QString key = kindJson.toString();
    const auto info = std::find_if(kResultKinds.begin(), kResultKinds.end(),
                                   [&](const ResultKindInfo& k) { return fromTable(k.key) == key; });
    // A kind key not found in kResultKinds rejects the result.
    if (info == kResultKinds.end())
        return std::nullopt;
    if (info->kind == ResultKind::Written)
        return writtenFromJson(o);

    MeasurementResult r;
    r.kind = info->kind;
    // A readout that is absent or not a string stays none; a string naming no readout rejects the
    // result.
    if (const QJsonValue readout = o.value(QLatin1String("readout")); readout.isString()) {
        r.readout = readoutNamed(readout.toString());
        if (!r.readout)
            return std::nullopt;
    }
    r.number = o.value(QLatin1String("number")).toInt();
    if (const QJsonValue from = o.value(QLatin1String("from")); from.isDouble())
        r.range.from = from.toDouble();
    if (const QJsonValue to = o.value(QLatin1String("to")); to.isDouble())
        r.range.to = to.toDouble();
    auto values = valuesFromJson(o.value(QLatin1String("values")));
    auto reference = valuesFromJson(o.value(QLatin1String("reference")));
    auto tolerance = valuesFromJson(o.value(QLatin1String("tolerance")));
    // All three lists must read; missing ones count as empty.
    if (!values || !reference || !tolerance)
        return std::nullopt;
    r.values = std::move(*values);
    r.reference = std::move(*reference);
    r.tolerance = std::move(*tolerance);
    if (const QJsonValue pass = o.value(QLatin1String("pass")); pass.isBool())
        r.pass = pass.toBool();
    r.notMeasured = o.value(QLatin1String("notMeasured")).toString();
    r.note = o.value(QLatin1String("note")).toString();
    // fromHandMarker is written only when true; a missing key reads as false.
    r.fromHandMarker = o.value(QLatin1String("fromHandMarker")).toBool();
    return r;
}

} // namespace analysis
