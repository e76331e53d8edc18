#pragma once
// Everything kept about a capture besides the capture itself: what the
// operator entered for the qualification (the board's identity, the
// operator's name, the reference gas, the step response's limits), the
// operator's notes, the markers as
// changed in review, and the measurements made with the settings they were
// made with. A capture is what was recorded and stays byte for byte as it
// was; this is the one record beside it (CaptureRecordFile.h keeps it on
// disk).
//
// Markers and measurements carry ids, so a change is an edit of one item
// (add, rename, remove) that applies to whatever the file holds by then:
// two windows on one capture each add their own without losing the other's.

#include "analysis/MeasurementResult.h"
#include "analysis/StepTolerance.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct BoardIdentity {
    QString serialNumber;
    QString firmwareRevision;
    QString hardwareRevision;
    bool operator==(const BoardIdentity&) const = default;
};

// The gas the board was tested with, as on the cylinder and its certificate.
struct ReferenceGas {
    QString concentration; // "5.00 % CO2 in N2"
    QString certificate;
    bool operator==(const ReferenceGas&) const = default;
};

// What the operator enters about a qualification, together: empty texts and
// unset limits are not entered.
struct Qualification {
    BoardIdentity board;
    QString operatorName;
    ReferenceGas referenceGas;
    StepTolerance stepTolerance;
    bool operator==(const Qualification&) const = default;
};

struct RecordMarker {
    QString id;
    std::int64_t timeMs = 0; // on the capture's clock, as its records
    QString text;
    bool operator==(const RecordMarker&) const = default;
};

struct RecordMeasurement {
    QString id;
    analysis::MeasurementResult result;
    bool operator==(const RecordMeasurement&) const = default;
};

struct CaptureRecord {
    BoardIdentity board;
    QString operatorName;
    ReferenceGas referenceGas;
    StepTolerance stepTolerance;
    QString notes;
    // The markers after review; none while the capture's own markers stand.
    std::optional<std::vector<RecordMarker>> markers;
    std::vector<RecordMeasurement> measurements; // in the order they were made
    // Measurements this version cannot read (a newer one's): kept as they are.
    QJsonArray unreadMeasurements;
    // The object as read: fields this version does not know are written back.
    QJsonObject asRead;

    // A new id for an item of the record.
    static QString newId();

    // Markers: the first change starts from `captured`, the capture's own.
    void addMarker(const std::vector<RecordMarker>& captured, RecordMarker marker);
    // False when there is no such marker (another window removed it).
    bool renameMarker(const std::vector<RecordMarker>& captured, const QString& id, const QString& text);
    bool removeMarker(const std::vector<RecordMarker>& captured, const QString& id);
    // The markers the review shows: the record's, or else `captured`.
    std::vector<RecordMarker> markersOr(const std::vector<RecordMarker>& captured) const;

    Qualification qualification() const;
    // What the operator changed from `before` (what the window showed) to
    // `after`, field by field: a field another window changed meanwhile and
    // this one left as it was stays as the other window set it.
    void changeQualification(const Qualification& before, const Qualification& after);

    void addMeasurements(const std::vector<analysis::MeasurementResult>& results);
    std::vector<analysis::MeasurementResult> results() const;
};

// The capture's own markers with the ids a record gives them: the same in
// every window, so two windows' first changes agree.
std::vector<RecordMarker> capturedMarkers(const std::vector<std::pair<std::int64_t, QString>>& markers);

QJsonObject recordToJson(const CaptureRecord& record, const QString& captureName);

struct CaptureRecordParse {
    std::optional<CaptureRecord> record;
    QString error; // why the object is no record
};
CaptureRecordParse recordFromJson(const QJsonObject& object);

// What an earlier version kept in two files: the markers' object
// ({"markers": [{"timeMs", "text"}]}) and the saved measurements' ({"notes",
// "measurements"}); either may be missing. Returns why one is not readable.
QString mergeEarlierFiles(CaptureRecord& record, const std::optional<QJsonObject>& markers,
                          const std::optional<QJsonObject>& measurements);
