#pragma once
// The Measurements panel docked in the Trends window: it measures the
// history over the window's selected range, remembers its settings, and
// writes the report of the measurements made (the panel's button and the
// Trends window's File > Save Report…). In review, the measurements and
// notes are kept in the capture's record as they change and shown again
// when the capture is reviewed again, and the report is the capture's, as
// --report writes it.

#include "analysis/ReportContent.h"

#include <QString>

#include <functional>

class MeasurementsPanel;
class ReadingHistory;
class TrendsWindow;

// What the panel's report is about and where its measurements are kept.
struct MeasurementsSubject {
    // The live session's report apart from the notes and the measurements:
    // asked for when a report is written.
    std::function<ReportContent()> reportBase;
    // A capture under review, whose record (record/CaptureRecordFile.h)
    // keeps its measurements and notes and whose report is made from the
    // capture and its record; empty for the live session, whose
    // measurements last as long as the program.
    QString capturePath;
};

MeasurementsPanel* attachMeasurementsPanel(TrendsWindow& window, const ReadingHistory& history,
                                           MeasurementsSubject subject);

// The waveform of the whole history on the board's sample clock, as the
// report plots it.
analysis::Series reportWaveformOf(const ReadingHistory& history);
// The ambient pressure and bench temperature over the history.
ReportConditions reportConditionsOf(const ReadingHistory& history);
// The history's markers, as the report lists them.
std::vector<ReportMarker> reportMarkersOf(const ReadingHistory& history);

// Writes the report of what `panel` holds (its notes and measurements) on
// `base` to `path`; returns why not, or an empty text.
QString savePanelReport(const MeasurementsPanel& panel, ReportContent base, const QString& path);

// Save Report… of a panel: the capture's report for a review, the panel's
// on the live session's base otherwise.
QString saveSubjectReport(const MeasurementsPanel& panel, const MeasurementsSubject& subject, const QString& path);
