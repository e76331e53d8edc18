/*
 * Runs the command-line analysis. It reads the capture with progress on the terminal and analyses
 * it, reports a read failure or a partial read on the error stream, and prints the results as
 * indented JSON.
 */
#include "app/AnalysisCommands.h"

#include "analysis/ResultsJson.h"
#include "app/CaptureRun.h"
#include "app/CommandLine.h"
#include "app/TerminalProgress.h"

#include <QJsonDocument>

#include <QTextStream>

CaptureRunProgress progressShownBy(TerminalProgress& progress)
{
    if (!progress.shown())
        return {};
    // The callable holds a reference to progress, so it must not be called after that object is
    // gone.
    return [&progress](qint64 done, qint64 total) { progress.progress(done, total); };
}

int analyzeCapture(const QString& capture, QTextStream& out, QTextStream& err)
{
    CaptureRun run;
    analysis::RunResults results;
    QString why;
    {
        // The block ends the terminal progress before anything is written to out or err.
        TerminalProgress progress(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgramName), capture));
        why = readCaptureRun(capture, run, progressShownBy(progress));
        if (why.isEmpty()) {
            progress.step(QStringLiteral("analysing"));
            results = analyseCaptureRun(run);
        }
    }
    if (!why.isEmpty()) {
        err << kProgramName << ": cannot read " << capture << ": " << why << Qt::endl;
        return 1;
    }
    if (run.stoppedAt) {
        err << kProgramName << ": " << capture << ": stopped at byte " << run.stoppedAt->offset << ": "
            << run.stoppedAt->reason << "; analysed the " << run.records << " records before it" << Qt::endl;
    }
    out << QString::fromUtf8(QJsonDocument(analysis::resultsToJson(results)).toJson(QJsonDocument::Indented));
    out.flush();
    return 0;
}
