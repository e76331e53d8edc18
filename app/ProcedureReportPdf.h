#pragma once
// A procedure's result as the test report: the report --report makes of a
// capture (CaptureReportContent, ui/ReportPdf), with the procedure's steps,
// their verdicts, repeats and skips with their reasons, and where and why it
// stopped early, as its verdict. Written beside the capture when the
// procedure ends, from the window and without one alike. Needs a
// QApplication (the plots).

#include "procedure/ProcedureRunner.h"

#include <QDateTime>
#include <QString>

// BASE.report.pdf beside BASE.tcap.
inline QString procedureReportPath(const QString& base)
{
    return base + QStringLiteral(".report.pdf");
}

// `capture` is the run's finished capture; empty when none was recorded,
// or it is still being written (then `captureNote` says so). The report
// never replaces a file. Returns an empty text, or why not.
QString writeProcedureReport(const procedure::ProcedureRunner& runner, const QString& capture, const QString& out,
                             const QString& captureNote = {},
                             const QDateTime& now = QDateTime::currentDateTimeUtc());
