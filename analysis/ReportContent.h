#pragma once
// What a test report says, apart from how it is drawn: what was tested
// (program, board, capture and its SHA-256, operator, station, date), the
// conditions of the run, every measurement with its verdict, the step
// response's details, the markers, the operator's notes and the waveform
// the plots are drawn from. The window and the command line fill it the
// same way for a capture (app/CaptureReportContent.h); ui/ReportPdf draws it.

#include "analysis/MeasurementResult.h"
#include "analysis/Series.h"
#include "analysis/SeriesMath.h"
#include "analysis/StepTolerance.h"
#include "analysis/Steps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ReportMarker {
    double atS = 0;
    QString text;
    bool operator==(const ReportMarker&) const = default;
};

// The board as the operator entered it; empty: not entered.
struct ReportBoard {
    QString serialNumber;
    QString firmware;
    QString hardwareRevision;
};

// What the run was made in: the board's own readouts of the ambient
// pressure and the bench temperature over the run, and the reference gas.
struct ReportConditions {
    analysis::Moments pressure; // mmHg; count 0: no readouts
    analysis::Moments temperature; // °C
    QString referenceGas; // empty: not entered
    QString certificate;
};

// A capture damaged part-way: read up to the damage.
struct ReportDamage {
    qint64 offset = 0; // the byte where reading stopped
    qint64 fileSize = 0;
    QString reason;
};

// A qualification procedure run into the capture, as text to show: every
// step with its result, its figures and why it did not pass, and the
// attempts before the last (repeated, or failed and repeated).
struct ReportProcedureStep {
    QString title; // "Warm-up (settle)"
    QString result; // "passed", "failed", "could not be measured", "skipped", "done"
    QString figures; // what it measured, with the limits and pass/FAIL
    QString reason; // why it failed, could not be measured or was skipped
    QStringList earlierAttempts; // "attempt 1: failed, …"
};

struct ReportProcedure {
    QString name;
    QString version;
    QString file;
    QString verdict; // "passed", "failed", "incomplete"
    QString stopReason; // where and why it stopped early; empty: it ran to the end
    QString times; // when the steps ran, counted from
    std::vector<ReportProcedureStep> steps;
};

struct ReportContent {
    QString programVersion;
    QDateTime reportTime; // when the report was written
    QString operatorName; // empty: not entered
    QString station;
    ReportBoard board;
    QString captureName;
    QString sha256;
    // How the SHA-256 was taken where the capture was still being written.
    QString sha256Note;
    QString port;
    QString device;
    QDateTime start;
    QDateTime end;
    double coveredS = 0; // the run's length on the capture's clock
    // Where the report's times count from, and how far into the times
    // below that is: a live session's history counts from the session's
    // start, its recording from later.
    QString clockOrigin = QStringLiteral("the capture's start");
    double clockOffsetS = 0;
    std::optional<ReportDamage> damage;
    ReportConditions conditions;
    QString notes;
    std::vector<ReportMarker> markers;
    std::vector<analysis::MeasurementResult> measurements;
    std::vector<analysis::Step> steps; // the step response's details
    StepTolerance stepTolerance; // the step response's own limits
    // The procedure the run followed, if any: then its steps are the
    // report's verdict.
    std::optional<ReportProcedure> procedure;
    // The waveform the plots are drawn from.
    analysis::Series waveform;
};

