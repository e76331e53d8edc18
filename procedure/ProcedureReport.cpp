/*
 * Turns a procedure run into text in three forms: a one-line summary of a step attempt, a plain
 * text report, and a ReportProcedure of Qt strings for the PDF. All three format figures through
 * the same helpers, so a figure reads the same in each. Times in the report and the PDF section
 * count from the start of the first attempt of the first step that has one. Records are read index
 * for index against the procedure's steps, which holds because the runner keeps one record per
 * step.
 */
#include "procedure/ProcedureReport.h"

#include <cmath>
#include <sstream>

namespace procedure {

namespace {

// Values of magnitude 100 or more print with no decimals, smaller ones with two, e.g. 612.4 gives
// "612" and 12.34 gives "12.34". The limit prints with the same precision because the stream keeps
// it. A space goes before the unit only when there is a unit.
std::string figureText(const Figure& f)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(std::abs(f.value) >= 100 ? 0 : 2);
    out << f.name << " " << f.value << (f.unit.empty() ? "" : " ") << f.unit;
    if (f.limit)
        out << " (limit " << *f.limit << (f.unit.empty() ? "" : " ") << f.unit << ")";
    return out.str();
}

// An empty list gives an empty string, which callers use to leave out the parentheses or the
// figures part.
std::string figuresText(const std::vector<Figure>& figures)
{
    std::string text;
    for (const Figure& f : figures)
        text += (text.empty() ? "" : ", ") + figureText(f);
    return text;
}

// One decimal place, e.g. 12340 ms gives "12.3 s".
std::string seconds(std::int64_t ms)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << static_cast<double>(ms) / 1000.0 << " s";
    return out.str();
}

// A figure with no pass value was not judged and gets no verdict word.
std::string judgedFigureText(const Figure& f)
{
    return figureText(f) + (f.pass ? (*f.pass ? " pass" : " FAIL") : "");
}

// Where the procedure's times count from: its first step's start.
std::int64_t originOf(const std::vector<StepRecord>& records)
{
    // Steps that were never reached have no attempts and are passed over. When no step has an
    // attempt the origin is 0, but then there are no attempt times to print.
    for (const StepRecord& r : records) {
        if (!r.attempts.empty())
            return r.attempts.front().startMs;
    }
    return 0;
}

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

// An empty identity field still gets its line, reading "(not given)".
void line(std::ostringstream& out, const std::string& label, const std::string& value)
{
    out << label << ": " << (value.empty() ? "(not given)" : value) << "\n";
}

} // namespace

// `index` counts from 0 and must be within procedure.steps; it is shown counting from 1. The
// reason comes first, then the figures after "; ", all in one parenthesis that is left off when
// both are empty.
std::string stepLine(const Procedure& procedure, int index, const StepAttempt& attempt)
{
    const Step& step = procedure.steps[static_cast<std::size_t>(index)];
    std::string text = "step " + std::to_string(index + 1) + "/" + std::to_string(procedure.steps.size()) + " "
        + step.title + ": " + stateText(attempt.state);
    std::string detail = attempt.reason;
    const std::string figures = figuresText(attempt.figures);
    if (!figures.empty())
        detail += (detail.empty() ? "" : "; ") + figures;
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

std::string reportText(const ProcedureRunner& runner, const std::string& capture)
{
    const Procedure& p = runner.procedure();
    const BoardIdentity& id = runner.identity();
    std::ostringstream out;
    out << "Qualification: " << p.name << ", version " << p.version << "\n";
    out << "Procedure file: " << p.file << "\n";
    if (!capture.empty())
        out << "Recording: " << capture << "\n";
    line(out, "Board serial number", id.serialNumber);
    line(out, "Firmware", id.firmware);
    line(out, "Hardware revision", id.hardwareRevision);
    line(out, "Operator", id.operatorName);
    line(out, "Reference gas", id.gasConcentration);
    line(out, "Gas certificate", id.gasCertificate);
    out << "\nVerdict: " << overallText(runner.overall()) << "\n";
    if (!runner.stopReason().empty())
        out << "Stopped: " << runner.stopReason() << "\n";
    out << "\n";

    const auto& records = runner.records();
    const std::int64_t origin = originOf(records);
    // The runner sizes its records to the procedure's steps, so p.steps[i] is in range here.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Step& step = p.steps[i];
        const StepRecord& r = records[i];
        out << i + 1 << ". " << step.title << " (" << step.kind << "): " << stateText(r.state) << "\n";
        for (std::size_t a = 0; a < r.attempts.size(); ++a) {
            const StepAttempt& attempt = r.attempts[a];
            out << "   ";
            // The attempt number and state appear only when a step was tried more than once; with
            // one attempt, the step's state on the heading line stands for it.
            if (r.attempts.size() > 1)
                out << "attempt " << a + 1 << ", " << stateText(attempt.state) << ", ";
            out << "from " << seconds(attempt.startMs - origin) << " to " << seconds(attempt.endMs - origin) << "\n";
            if (!attempt.reason.empty())
                out << "   " << attempt.reason << "\n";
            for (const Figure& f : attempt.figures)
                out << "   " << judgedFigureText(f) << "\n";
        }
    }
    return out.str();
}

ReportProcedure reportProcedure(const ProcedureRunner& runner)
{
    const Procedure& p = runner.procedure();
    ReportProcedure report;
    report.name = qtext(p.name);
    report.version = qtext(p.version);
    report.file = qtext(p.file);
    report.verdict = qtext(overallText(runner.overall()));
    report.stopReason = qtext(runner.stopReason());
    report.times = QStringLiteral("seconds from the procedure's start");
    const auto& records = runner.records();
    const std::int64_t origin = originOf(records);
    // The PDF section uses the same origin, so its times match the text report's.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Step& step = p.steps[i];
        const StepRecord& r = records[i];
        ReportProcedureStep shown;
        shown.title = qtext(step.title + " (" + step.kind + ")");
        shown.result = qtext(stateText(r.state));
        for (std::size_t a = 0; a < r.attempts.size(); ++a) {
            const StepAttempt& attempt = r.attempts[a];
            std::string figures;
            for (const Figure& f : attempt.figures)
                figures += (figures.empty() ? "" : "; ") + judgedFigureText(f);
            // The last attempt fills the step's own figures and reason. Each earlier attempt
            // becomes a single line with its state, times, reason and figures, so the PDF shows
            // the final result first. Figures here are joined by "; ", not ", ".
            if (a + 1 == r.attempts.size()) {
                shown.figures = qtext(figures);
                shown.reason = qtext(attempt.reason);
                continue;
            }
            std::string earlier = "attempt " + std::to_string(a + 1) + ": " + stateText(attempt.state) + ", from "
                + seconds(attempt.startMs - origin) + " to " + seconds(attempt.endMs - origin);
            if (!attempt.reason.empty())
                earlier += ", " + attempt.reason;
            if (!figures.empty())
                earlier += " (" + figures + ")";
            shown.earlierAttempts << qtext(earlier);
        }
        report.steps.push_back(std::move(shown));
    }
    return report;
}

} // namespace procedure
