#include "app/AnalysisCommands.h"

#include "analysis/ResultsJson.h"
#include "app/CaptureRun.h"
#include "app/CommandLine.h"
#include "app/TerminalProgress.h"

#include <QJsonDocument>

#include <algorithm>
#include <QTextStream>

CaptureRunProgress progressShownBy(TerminalProgress& progress)
{
    if (!progress.shown())
        return {};
    return [&progress](qint64 done, qint64 total) { progress.progress(done, total); };
}

namespace {

// analysis::analyseRun on a run nothing else needs afterwards: the arrival
// times are let go once the sample clock is rebuilt and the values move into
// the waveform instead of being copied, so a week's capture does not hold
// its waveform three times over.
analysis::RunResults analyseWithoutCopies(analysis::RunInput& input)
{
    analysis::RunResults results;
    std::stable_sort(input.rates.begin(), input.rates.end(),
                     [](const analysis::RatePeriod& a, const analysis::RatePeriod& b) { return a.fromS < b.fromS; });
    analysis::SampleClock clock = analysis::rebuildSampleClock(input.waveformArrivalS, input.rates);
    std::vector<double>().swap(input.waveformArrivalS);
    results.clock = std::move(clock.segments);
    analysis::Series waveform;
    waveform.t = std::move(clock.times);
    waveform.v = std::move(input.waveformMmhg);
    waveform.v.resize(waveform.t.size());
    std::sort(input.markersS.begin(), input.markersS.end());
    results.whole = analysis::analyseRange(waveform, input.readouts, input.markersS, {});
    return results;
}

} // namespace

int analyzeCapture(const QString& capture, QTextStream& out, QTextStream& err)
{
    CaptureRun run;
    analysis::RunResults results;
    QString why;
    {
        TerminalProgress progress(stderr, QStringLiteral("%1: %2").arg(QLatin1String(kProgramName), capture));
        why = readCaptureRun(capture, run, progressShownBy(progress));
        if (why.isEmpty()) {
            progress.step(QStringLiteral("analysing"));
            results = analyseWithoutCopies(run.input);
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
