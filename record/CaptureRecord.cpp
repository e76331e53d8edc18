/*
 * Holds a capture's record (board, operator, reference gas, step tolerance, notes, markers and
 * measurements) and converts it to and from JSON. recordFromJson keeps the whole object it read in
 * asRead, and recordToJson starts from that object, so keys this code does not know are written
 * back. markers stays unset until the first edit. Until then, the capture's own markers, passed in
 * as `captured`, stand in for it, and the first add, rename or remove copies them in.
 * mergeEarlierFiles fills a record from separate marker and measurement objects.
 */
#include "record/CaptureRecord.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

const QString kFormat = QStringLiteral("format");
const QString kFormatName = QStringLiteral("talvo capture record");
const QString kVersion = QStringLiteral("version");
const QString kCapture = QStringLiteral("capture");
const QString kBoard = QStringLiteral("board");
const QString kSerial = QStringLiteral("serialNumber");
const QString kFirmware = QStringLiteral("firmwareRevision");
const QString kHardware = QStringLiteral("hardwareRevision");
const QString kOperator = QStringLiteral("operator");
const QString kReferenceGas = QStringLiteral("referenceGas");
const QString kConcentration = QStringLiteral("concentration");
const QString kCertificate = QStringLiteral("certificate");
const QString kStepTolerance = QStringLiteral("stepTolerance");
const QString kMaxRise = QStringLiteral("maxRiseMs");
const QString kMaxFall = QStringLiteral("maxFallMs");
const QString kMaxDelay = QStringLiteral("maxDelayMs");
const QString kMaxTotal = QStringLiteral("maxTotalMs");
const QString kNotes = QStringLiteral("notes");
const QString kMarkers = QStringLiteral("markers");
const QString kMeasurements = QStringLiteral("measurements");
const QString kId = QStringLiteral("id");
const QString kTime = QStringLiteral("timeMs");
const QString kText = QStringLiteral("text");
const QString kResult = QStringLiteral("result");

constexpr int kFormatVersion = 1;

std::optional<std::vector<RecordMarker>> markersFromJson(const QJsonValue& json, const QString& idPrefix)
{
    // A non-array, or any item without a numeric time, fails the whole list.
    if (!json.isArray())
        return std::nullopt;
    std::vector<RecordMarker> markers;
    int n = 0;
    for (const QJsonValue& item : json.toArray()) {
        const QJsonObject o = item.toObject();
        ++n;
        if (!o.value(kTime).isDouble())
            return std::nullopt;
        RecordMarker m;
        // An item without a string id gets the prefix plus its 1-based position; the third item
        // read by recordFromJson becomes marker-3.
        m.id = o.value(kId).isString() ? o.value(kId).toString() : idPrefix + QString::number(n);
        // The cast cuts fractional milliseconds toward zero.
        m.timeMs = static_cast<std::int64_t>(o.value(kTime).toDouble());
        // A missing text reads as empty.
        m.text = o.value(kText).toString();
        markers.push_back(std::move(m));
    }
    return markers;
}

QJsonArray markersJson(const std::vector<RecordMarker>& markers)
{
    QJsonArray list;
    for (const RecordMarker& m : markers)
        list.append(QJsonObject{{kId, m.id}, {kTime, static_cast<double>(m.timeMs)}, {kText, m.text}});
    return list;
}

void sortByTime(std::vector<RecordMarker>& markers)
{
    std::stable_sort(markers.begin(), markers.end(),
                     [](const RecordMarker& a, const RecordMarker& b) { return a.timeMs < b.timeMs; });
}

// The limits in milliseconds, as the operator enters them; an unset one
// is left out.
struct ToleranceField {
    const QString& key;
    // Points at the StepTolerance member that holds the limit in seconds.
    std::optional<double> StepTolerance::* limit;
};
const ToleranceField kToleranceFields[] = {{kMaxRise, &StepTolerance::maxRiseS},
                                           {kMaxFall, &StepTolerance::maxFallS},
                                           {kMaxDelay, &StepTolerance::maxDelayS},
                                           {kMaxTotal, &StepTolerance::maxTotalS}};

QJsonObject toleranceJson(const StepTolerance& tolerance, QJsonObject o)
{
    for (const ToleranceField& f : kToleranceFields) {
        if (const std::optional<double>& limit = tolerance.*f.limit)
            o[f.key] = std::round(*limit * 1e6) / 1e3; // to the microsecond
        else
            o.remove(f.key);
    }
    return o;
}

StepTolerance toleranceFromJson(const QJsonObject& o)
{
    StepTolerance tolerance;
    for (const ToleranceField& f : kToleranceFields) {
        const QJsonValue v = o.value(f.key);
        // Only finite positive numbers count: 12.346 ms becomes 0.012346 s, and anything else
        // leaves the limit unset.
        if (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() > 0)
            tolerance.*f.limit = v.toDouble() / 1000.0;
    }
    return tolerance;
}

template<typename T>
void takeChange(T& now, const T& before, const T& after)
{
    // A field the edit left alone keeps its current value, even if that value changed after
    // `before` was taken.
    if (after != before)
        now = after;
}

} // namespace

QString CaptureRecord::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::vector<RecordMarker> CaptureRecord::markersOr(const std::vector<RecordMarker>& captured) const
{
    // Returns a copy either way.
    return markers ? *markers : captured;
}

void CaptureRecord::addMarker(const std::vector<RecordMarker>& captured, RecordMarker marker)
{
    // The first edit takes over the captured list, so later edits and the saved record see it too.
    if (!markers)
        markers = captured;
    if (marker.id.isEmpty())
        marker.id = newId();
    markers->push_back(std::move(marker));
    // Stable sort, so a new marker goes after existing ones with the same time.
    sortByTime(*markers);
}

bool CaptureRecord::renameMarker(const std::vector<RecordMarker>& captured, const QString& id, const QString& text)
{
    // Edited on a copy that is stored only when the id is found, so a miss leaves markers unset
    // and still following the capture.
    std::vector<RecordMarker> list = markersOr(captured);
    const auto it = std::find_if(list.begin(), list.end(), [&](const RecordMarker& m) { return m.id == id; });
    if (it == list.end())
        return false;
    it->text = text;
    markers = std::move(list);
    return true;
}

bool CaptureRecord::removeMarker(const std::vector<RecordMarker>& captured, const QString& id)
{
    std::vector<RecordMarker> list = markersOr(captured);
    const auto it = std::find_if(list.begin(), list.end(), [&](const RecordMarker& m) { return m.id == id; });
    if (it == list.end())
        return false;
    list.erase(it);
    markers = std::move(list);
    return true;
}

Qualification CaptureRecord::qualification() const
{
    return {board, operatorName, referenceGas, stepTolerance};
}

void CaptureRecord::changeQualification(const Qualification& before, const Qualification& after)
{
    // Each field takes after's value only where before and after differ; the tolerances go through
    // the same member table.
    takeChange(board.serialNumber, before.board.serialNumber, after.board.serialNumber);
    takeChange(board.firmwareRevision, before.board.firmwareRevision, after.board.firmwareRevision);
    takeChange(board.hardwareRevision, before.board.hardwareRevision, after.board.hardwareRevision);
    takeChange(operatorName, before.operatorName, after.operatorName);
    takeChange(referenceGas.concentration, before.referenceGas.concentration, after.referenceGas.concentration);
    takeChange(referenceGas.certificate, before.referenceGas.certificate, after.referenceGas.certificate);
    for (const ToleranceField& f : kToleranceFields)
        takeChange(stepTolerance.*f.limit, before.stepTolerance.*f.limit, after.stepTolerance.*f.limit);
}

void CaptureRecord::addMeasurements(const std::vector<analysis::MeasurementResult>& results)
{
    for (const analysis::MeasurementResult& r : results)
        measurements.push_back({newId(), r});
}

std::vector<analysis::MeasurementResult> CaptureRecord::results() const
{
    std::vector<analysis::MeasurementResult> out;
    out.reserve(measurements.size());
    for (const RecordMeasurement& m : measurements)
        out.push_back(m.result);
    return out;
}

std::vector<RecordMarker> capturedMarkers(const std::vector<std::pair<std::int64_t, QString>>& markers)
{
    std::vector<RecordMarker> out;
    int n = 0;
    for (const auto& [timeMs, text] : markers)
        out.push_back({QStringLiteral("recorded-%1").arg(++n), timeMs, text});
    return out;
}

QJsonObject recordToJson(const CaptureRecord& record, const QString& captureName)
{
    // Starting from the object that was read keeps unknown keys; the known ones are overwritten
    // below.
    QJsonObject o = record.asRead;
    o[kFormat] = kFormatName;
    o[kVersion] = kFormatVersion;
    o[kCapture] = captureName;
    // The board and gas objects also start from their read versions, so their unknown sub-keys
    // survive.
    QJsonObject board = record.asRead.value(kBoard).toObject();
    board[kSerial] = record.board.serialNumber;
    board[kFirmware] = record.board.firmwareRevision;
    board[kHardware] = record.board.hardwareRevision;
    o[kBoard] = board;
    o[kOperator] = record.operatorName;
    QJsonObject gas = record.asRead.value(kReferenceGas).toObject();
    gas[kConcentration] = record.referenceGas.concentration;
    gas[kCertificate] = record.referenceGas.certificate;
    o[kReferenceGas] = gas;
    o[kStepTolerance] = toleranceJson(record.stepTolerance, record.asRead.value(kStepTolerance).toObject());
    o[kNotes] = record.notes;
    // Without a list of its own, the record drops the key, so reading it back leaves markers unset
    // and the captured markers are used.
    if (record.markers)
        o[kMarkers] = markersJson(*record.markers);
    else
        o.remove(kMarkers);
    QJsonArray measurements;
    for (const RecordMeasurement& m : record.measurements)
        measurements.append(QJsonObject{{kId, m.id}, {kResult, analysis::resultToJson(m.result)}});
    // Unreadable items are written back unchanged, after the readable ones.
    for (const QJsonValue& unread : record.unreadMeasurements)
        measurements.append(unread);
    o[kMeasurements] = measurements;
    return o;
}

CaptureRecordParse recordFromJson(const QJsonObject& o)
{
    CaptureRecordParse parse;
    // A missing or different format name fails before anything else is read.
    if (o.value(kFormat).toString() != kFormatName) {
        parse.error = QStringLiteral("it is no capture record");
        return parse;
    }
    CaptureRecord record;
    record.asRead = o;
    const QJsonObject board = o.value(kBoard).toObject();
    // Missing fields read as empty strings.
    record.board = {board.value(kSerial).toString(), board.value(kFirmware).toString(),
                    board.value(kHardware).toString()};
    record.operatorName = o.value(kOperator).toString();
    const QJsonObject gas = o.value(kReferenceGas).toObject();
    record.referenceGas = {gas.value(kConcentration).toString(), gas.value(kCertificate).toString()};
    record.stepTolerance = toleranceFromJson(o.value(kStepTolerance).toObject());
    record.notes = o.value(kNotes).toString();
    // A markers key whose list fails markersFromJson fails the whole parse; an absent key leaves
    // markers unset.
    if (o.contains(kMarkers)) {
        record.markers = markersFromJson(o.value(kMarkers), QStringLiteral("marker-"));
        if (!record.markers) {
            parse.error = QStringLiteral("its list of markers is damaged");
            return parse;
        }
    }
    // An absent measurements key reads as an empty list; a present key that is not an array fails
    // the parse.
    if (o.contains(kMeasurements) && !o.value(kMeasurements).isArray()) {
        parse.error = QStringLiteral("its list of measurements is damaged");
        return parse;
    }
    for (const QJsonValue& item : o.value(kMeasurements).toArray()) {
        const QJsonObject m = item.toObject();
        const auto result = analysis::resultFromJson(m.value(kResult).toObject());
        // An item needs a string id and a readable result. Any other item is kept in
        // unreadMeasurements exactly as it was.
        if (m.value(kId).isString() && result)
            record.measurements.push_back({m.value(kId).toString(), *result});
        else
            record.unreadMeasurements.append(item);
    }
    parse.record = std::move(record);
    return parse;
}

QString mergeEarlierFiles(CaptureRecord& record, const std::optional<QJsonObject>& markers,
                          const std::optional<QJsonObject>& measurements)
{
    if (markers) {
        // Replaces any markers the record had; an object without a markers array fails.
        record.markers = markersFromJson(markers->value(kMarkers), QStringLiteral("earlier-"));
        if (!record.markers)
            return QStringLiteral("it holds no readable list of markers");
    }
    if (measurements) {
        if (measurements->contains(kMeasurements) && !measurements->value(kMeasurements).isArray())
            return QStringLiteral("it holds no readable list of measurements");
        // Overwrites notes; a missing notes key reads as empty.
        record.notes = measurements->value(kNotes).toString();
        int n = 0;
        for (const QJsonValue& item : measurements->value(kMeasurements).toArray()) {
            // Counted before the check, so the ids earlier-m1, earlier-m2, and so on keep each
            // item's position even when an unreadable item is dropped.
            ++n;
            // An item whose result does not read is dropped rather than kept.
            if (const auto result = analysis::resultFromJson(item.toObject()))
                record.measurements.push_back({QStringLiteral("earlier-m%1").arg(n), *result});
        }
    }
    return {};
}
