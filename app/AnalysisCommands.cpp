#include "app/AnalysisCommands.h"

#include "analysis/ResultsJson.h"
#include "app/CaptureRun.h"
#include "app/CommandLine.h"

#include <QJsonDocument>
#include <QTextStream>

int analyzeCapture(const QString& capture, QTextStream& out, QTextStream& err)
{
    CaptureRun run;
    if (const QString why = readCaptureRun(capture, run); !why.isEmpty()) {
        err << kProgramName << ": cannot read " << capture << ": " << why << Qt::endl;
        return 1;
    }
    if (run.stoppedAt) {
        err << kProgramName << ": " << capture << ": stopped at byte " << run.stoppedAt->offset << ": "
            << run.stoppedAt->reason << "; analysed the " << run.records << " records before it" << Qt::endl;
    }
    const analysis::RunResults results = analysis::analyseRun(run.input);
    out << QString::fromUtf8(QJsonDocument(analysis::resultsToJson(results)).toJson(QJsonDocument::Indented));
    out.flush();
    return 0;
}
