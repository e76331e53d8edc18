/*
 * Writes a capture's test report as a PDF that never replaces a file, and runs the --report
 * command. saveReport writes the PDF through a NoReplaceFile beside the target and gives it the
 * target's name only when complete. reportCapture reads the capture while showing terminal
 * progress, stamps the report's date, saves it, and gives a damaged capture its own exit status.
 */
#include "app/ReportCommands.h"

#include "app/AnalysisCommands.h"
#include "app/CaptureReportContent.h"
#include "app/CommandLine.h"
#include "app/TerminalProgress.h"
#include "record/NoReplaceFile.h"
#include "ui/ReportPdf.h"

#include <talvo/Version.h>

#include <QTextStream>

#include <algorithm>
#include <optional>

QString saveReport(const ReportContent& content, const QString& out)
{
    // Checking the name first fails before any writing is done; publish below still catches a file
    // that appears with that name meanwhile.
    if (nameTaken(out))
        return out + QStringLiteral(" exists already; a report never replaces a file");
    NoReplaceFile pdf(out);
    if (!pdf.open())
        return QStringLiteral("cannot write beside ") + out + QStringLiteral(": ") + pdf.error();
    if (const QString why = writeReportPdf(content, pdf.device()); !why.isEmpty())
        return QStringLiteral("cannot write ") + out + QStringLiteral(": ") + why;
    if (!pdf.publish(false)) {
        if (pdf.nameWasTaken())
            return out + QStringLiteral(" appeared while writing; a report never replaces a file");
        return QStringLiteral("cannot write ") + out + QStringLiteral(": ") + pdf.error();
    }
    return {};
}

int reportCapture(const QString& capture, const QString& out, QTextStream& err, const QDateTime& now)
{
    // How far the reading has come, on a terminal (cleared once the
    // content is made).
    std::optional<TerminalProgress> progress(std::in_place, stderr,
                                             QStringLiteral("%1: %2").arg(QLatin1String(kProgramName), capture));
    CaptureReport report
        = captureReport(capture, QString::fromLatin1(talvo::kVersion), progressShownBy(*progress));
    // Clearing the progress line here means any error line written to `err` below starts on a
    // clean line.
    progress.reset();
    if (!report.error.isEmpty()) {
        err << kProgramName << ": " << report.error << Qt::endl;
        return 1;
    }
    // Moved, not copied: it holds the whole waveform.
    ReportContent content = std::move(report.content);
    content.reportTime = now;
    if (const QString why = saveReport(content, out); !why.isEmpty()) {
        err << kProgramName << ": " << why << Qt::endl;
        return 1;
    }
    // A damaged capture's report has already been saved by this point. The report covers the part
    // before the damage, and coveredS prints with three decimals, so 12.5 becomes "12.500 s".
    if (content.damage) {
        err << kProgramName << ": " << capture << ": damaged at byte " << content.damage->offset << " ("
            << content.damage->reason << "); the report covers the " << QString::number(content.coveredS, 'f', 3)
            << " s before it" << Qt::endl;
        return kReportOfDamagedCapture;
    }
    return 0;
}
