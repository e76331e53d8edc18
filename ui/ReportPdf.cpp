/*
 * Turns a ReportContent into an A4 PDF. writeReportPdf first moves every time onto the report's
 * clock, then firstPage and details feed a ReportLayout: header fields, conditions, the procedure
 * or the measurements with their verdicts, step-response statistics, plots, markers and notes.
 * Only then is the layout drawn through one QPainter. The step statistics are worked out once by
 * spreadRows and shared by the step verdict, the measurement table's step row and the step table,
 * so all three agree. Failures come back as text; an empty text means the PDF was written.
 */
#include "ui/ReportPdf.h"

#include "analysis/MeasurementText.h"
#include "protocol/ReadoutTable.h"
#include "ui/ReportLayout.h"
#include "ui/ReportPlots.h"
#include "ui/ReportText.h"

#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// With 96 units an inch, the A4 page is about 794 by 1123 units, and the layout's pixel sizes,
// such as its 56-unit margin, come out as on screen.
constexpr int kDpi = 96; // the painter's units: screen pixels on an A4 page
constexpr int kPlotHeight = 230;
// Range plots beyond this count are only mentioned, in a line under the last one.
constexpr std::size_t kMaxRangePlots = 4;

const QString kNotEntered = QStringLiteral("not entered");

QString orNotEntered(const QString& text)
{
    // Text of only spaces counts as not entered.
    return text.trimmed().isEmpty() ? kNotEntered : visibleText(text);
}

QString timeText(const QDateTime& time)
{
    // Times are written in UTC with milliseconds; an invalid time reads unknown.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("unknown");
}

QString seconds(double s)
{
    return QString::number(s, 'f', 3) + QStringLiteral(" s");
}

QString ms(double s)
{
    // Seconds to whole milliseconds, for example 0.1234 to 123.
    return QString::number(s * 1000, 'f', 0);
}

QString unitOf(Readout readout)
{
    return QString::fromUtf8(readoutInfo(readout).shownUnit.data(), qsizetype(readoutInfo(readout).shownUnit.size()));
}

QString conditionText(const analysis::Moments& m, Readout readout, int decimals)
{
    if (m.count == 0)
        return QStringLiteral("no readouts in the run");
    const QString unit = unitOf(readout);
    // %4, the unit, appears twice and the four-string arg fills both; the count goes into %5 with
    // a second arg. With decimals 1 the mean gets two decimals and the range one.
    return QStringLiteral("mean %1 %4, range %2 to %3 %4 (%5 readouts)")
        .arg(QString::number(m.mean, 'f', decimals + 1), QString::number(m.min, 'f', decimals),
             QString::number(m.max, 'f', decimals), unit)
        .arg(m.count);
}

// One row of the step response table.
struct SpreadRow {
    QString what;
    std::vector<double> values;
    std::optional<double> limit;
};

std::optional<bool> spreadVerdict(const SpreadRow& row)
{
    if (!row.limit || row.values.empty())
        return std::nullopt;
    // Judged on the largest value alone: pass when it is within the limit, none without a limit or
    // without values.
    return *std::max_element(row.values.begin(), row.values.end()) <= *row.limit;
}

std::vector<SpreadRow> spreadRows(const ReportContent& content)
{
    SpreadRow rise{QStringLiteral("Rise time (10-90 %)"), {}, content.stepTolerance.maxRiseS};
    SpreadRow fall{QStringLiteral("Fall time (90-10 %)"), {}, content.stepTolerance.maxFallS};
    SpreadRow delay{QStringLiteral("Delay (marker to 10 %)"), {}, content.stepTolerance.maxDelayS};
    SpreadRow total{QStringLiteral("Total response (marker to 90 %)"), {}, content.stepTolerance.maxTotalS};
    // Rise or fall gets each timed step's response, by the step's direction; delay and total get a
    // value only where the step has one.
    for (const analysis::Step& s : content.steps) {
        // A step whose edge could not be timed has no times to count: the
        // measurement table says why.
        if (!s.measurable())
            continue;
        (s.rising() ? rise : fall).values.push_back(s.responseS());
        if (const auto d = s.delayS())
            delay.values.push_back(*d);
        if (const auto t = s.totalResponseS())
            total.values.push_back(*t);
    }
    // The order here is the order of the step table's rows.
    return {rise, fall, delay, total};
}

// The step response's verdict: FAIL where one limit is exceeded, pass
// where every limit set is kept, none where no limit is set.
std::optional<bool> stepVerdict(const std::vector<SpreadRow>& rows)
{
    std::optional<bool> verdict;
    for (const SpreadRow& row : rows) {
        if (const auto v = spreadVerdict(row))
            verdict = verdict.value_or(true) && *v;
    }
    return verdict;
}

QString limitText(const std::optional<double>& limit)
{
    // Example: a limit of 0.25 s reads as ≤ 250 ms.
    return limit ? QStringLiteral("\u2264 %1 ms").arg(ms(*limit)) : QStringLiteral("not set");
}

ReportTable stepTable(const std::vector<SpreadRow>& rows)
{
    ReportTable table;
    table.headers = {QStringLiteral("Quantity"),        QStringLiteral("Count"),   QStringLiteral("Median (ms)"),
                     QStringLiteral("Lower quartile (ms)"), QStringLiteral("Upper quartile (ms)"),
                     QStringLiteral("Min (ms)"),        QStringLiteral("Max (ms)"), QStringLiteral("Tolerance"),
                     QStringLiteral("Verdict")};
    table.widths = {3.0, 1, 1.3, 1.5, 1.5, 1.1, 1.1, 1.5, 1.4};
    // The nine widths match the nine headers; the verdict is the last column.
    table.verdictColumn = 8;
    for (const SpreadRow& row : rows) {
        // A quantity with no values gets a row of dashes but still shows its tolerance.
        if (row.values.empty()) {
            table.rows.push_back({row.what, QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("-"),
                                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), limitText(row.limit),
                                  QStringLiteral("-")});
            continue;
        }
        const auto [lo, hi] = std::minmax_element(row.values.begin(), row.values.end());
        // Median and quartiles come from analysis::quantileOf, the extremes from one
        // minmax_element pass, all shown in milliseconds.
        table.rows.push_back({row.what, QString::number(row.values.size()),
                              ms(analysis::quantileOf(row.values, 0.5)), ms(analysis::quantileOf(row.values, 0.25)),
                              ms(analysis::quantileOf(row.values, 0.75)), ms(*lo), ms(*hi), limitText(row.limit),
                              analysis::verdictText(spreadVerdict(row))});
    }
    return table;
}

QString rangeCell(analysis::TimeRange range)
{
    return withPlusMinusSign(analysis::rangeText(range));
}

ReportTable measurementTable(const ReportContent& content, std::optional<bool> steps)
{
    ReportTable table;
    table.headers = {QStringLiteral("#"),         QStringLiteral("Measurement"), QStringLiteral("Range"),
                     QStringLiteral("Result"),    QStringLiteral("Reference"),   QStringLiteral("Tolerance"),
                     QStringLiteral("Verdict")};
    // A reference and a tolerance are several values with their units:
    // room for each on a line or two, not a word a line.
    table.widths = {0.8, 2.3, 2.9, 3.2, 2.3, 1.9, 1.3};
    table.verdictColumn = 6;
    int n = 0;
    for (const analysis::MeasurementResult& measured : content.measurements) {
        const analysis::MeasurementText m = analysis::measurementText(measured);
        QString result = visibleText(m.result);
        if (!m.note.isEmpty())
            result += QStringLiteral(" (") + visibleText(m.note) + QStringLiteral(")");
        // n numbers the rows from 1, and the step row below continues the count.
        table.rows.push_back({QString::number(++n), visibleText(m.what), rangeCell(measured.range),
                              withPlusMinusSign(result), withPlusMinusSign(visibleText(m.reference)),
                              withPlusMinusSign(visibleText(m.tolerance)), m.verdict});
    }
    // The step row appears only when stepVerdict found a limit with values to judge, and it
    // carries that verdict.
    if (steps) {
        table.rows.push_back({QString::number(++n), QStringLiteral("Step response"), QStringLiteral("whole run"),
                              QStringLiteral("%1 steps: see the step response table").arg(content.steps.size()),
                              QStringLiteral("-"), QStringLiteral("its own, per quantity"),
                              analysis::verdictText(steps)});
    }
    return table;
}

QString overallVerdict(const ReportContent& content, std::optional<bool> steps)
{
    int judged = 0;
    int failed = 0;
    int total = 0;
    // Every measurement, and the step verdict if any, counts in total; only those with a verdict
    // count as judged. Example: five measurements, two without a verdict and one failed, read FAIL
    // (1 of 3 judged measurements failed); 2 of 5 without a reference or tolerance.
    const auto count = [&](std::optional<bool> v) {
        ++total;
        if (v) {
            ++judged;
            failed += *v ? 0 : 1;
        }
    };
    for (const analysis::MeasurementResult& m : content.measurements)
        count(m.pass);
    if (steps)
        count(steps);
    QString text;
    if (failed > 0)
        text = QStringLiteral("Overall verdict: FAIL (%1 of %2 judged measurements failed)").arg(failed).arg(judged);
    else if (judged > 0)
        text = QStringLiteral("Overall verdict: pass (all %1 judged measurements passed)").arg(judged);
    else
        text = QStringLiteral("Overall verdict: none (no measurement was judged against a reference)");
    if (total > judged)
        text += QStringLiteral("; %1 of %2 without a reference or tolerance").arg(total - judged).arg(total);
    if (content.damage)
        text += QStringLiteral("; the capture is damaged: only the part before the damage was judged");
    return text;
}

QString damageText(const ReportContent& content)
{
    // Dereferences content.damage, so it is called only when that is set, as firstPage does.
    const ReportDamage& d = *content.damage;
    return QStringLiteral("The capture is damaged at byte %1 of %2 (%3). This report covers only the part before "
                          "the damage: %4 to %5 from the capture's start; what follows it is not read.")
        .arg(d.offset)
        .arg(d.fileSize)
        .arg(visibleText(d.reason), seconds(0), seconds(content.coveredS));
}

// A step's result as the table shows it: a failure stands out.
QString resultCell(const QString& result)
{
    // The procedure table's verdict column is Result, so a failed step shows FAIL there and stands
    // out.
    return result == QLatin1String("failed") ? QStringLiteral("FAIL") : visibleText(result);
}

// The procedure the run followed: its verdict first, then every step, an
// attempt before the last one on a line of its own under its step.
void procedureSection(ReportLayout& layout, const ReportProcedure& procedure)
{
    layout.heading(QStringLiteral("Procedure"));
    layout.fields({
        {QStringLiteral("Procedure"), visibleText(procedure.name) + QStringLiteral(", version ")
                                          + visibleText(procedure.version)},
        {QStringLiteral("Procedure file"), orNotEntered(procedure.file)},
    });
    // The overall line maps failed to FAIL the same way as the step rows.
    const QString verdict = procedure.verdict == QLatin1String("failed") ? QStringLiteral("FAIL")
                                                                         : visibleText(procedure.verdict);
    layout.paragraph(QStringLiteral("Overall verdict: %1").arg(verdict), true);
    if (!procedure.stopReason.isEmpty())
        layout.notice(QStringLiteral("The procedure stopped early: ") + visibleText(procedure.stopReason)
                      + QStringLiteral(". Everything up to there is recorded and reported."));
    ReportTable table;
    table.headers = {QStringLiteral("#"), QStringLiteral("Step"), QStringLiteral("Result"),
                     QStringLiteral("Measured (limit)"), QStringLiteral("Reason")};
    table.widths = {0.6, 2.6, 1.6, 4.2, 3.6};
    table.verdictColumn = 2;
    int n = 0;
    for (const ReportProcedureStep& step : procedure.steps) {
        table.rows.push_back({QString::number(++n), visibleText(step.title), resultCell(step.result),
                              withPlusMinusSign(visibleText(step.figures)), withPlusMinusSign(visibleText(step.reason))});
        // An earlier attempt gets no number and no result, so it is neither counted nor drawn as a
        // failure; its text goes in the Reason column.
        for (const QString& earlier : step.earlierAttempts)
            table.rows.push_back({QString(), QStringLiteral("earlier attempt"), QString(), QString(),
                                  withPlusMinusSign(visibleText(earlier))});
    }
    layout.table(table);
    const bool repeated = std::any_of(procedure.steps.begin(), procedure.steps.end(),
                                      [](const ReportProcedureStep& step) { return !step.earlierAttempts.isEmpty(); });
    // The note on attempt times is given only when some step was repeated and there is times text.
    if (repeated && !procedure.times.isEmpty())
        layout.paragraph(QStringLiteral("Times of earlier attempts are ") + visibleText(procedure.times)
                         + QStringLiteral("."));
}

void firstPage(ReportLayout& layout, const ReportContent& content, const std::vector<SpreadRow>& spreads)
{
    layout.title(QStringLiteral("CO2 board test report"));
    if (content.damage)
        layout.notice(damageText(content));
    // An unknown hash reads not known; a note, when present, follows in brackets.
    QString sha = content.sha256.isEmpty() ? QStringLiteral("not known") : visibleText(content.sha256);
    if (!content.sha256Note.isEmpty())
        sha += QStringLiteral(" (") + visibleText(content.sha256Note) + QStringLiteral(")");
    layout.fields({
        {QStringLiteral("Program"), QStringLiteral("talvo_to_pc ") + visibleText(content.programVersion)},
        {QStringLiteral("Report written"), timeText(content.reportTime)},
        {QStringLiteral("Operator"), orNotEntered(content.operatorName)},
        {QStringLiteral("Station"), orNotEntered(content.station)},
        {QStringLiteral("Board serial number"), orNotEntered(content.board.serialNumber)},
        {QStringLiteral("Firmware"), orNotEntered(content.board.firmware)},
        {QStringLiteral("Hardware revision"), orNotEntered(content.board.hardwareRevision)},
        {QStringLiteral("Capture"), orNotEntered(content.captureName)},
        {QStringLiteral("SHA-256"), sha},
        {QStringLiteral("Port, device"), orNotEntered(content.port) + QStringLiteral(", ") + orNotEntered(content.device)},
        {QStringLiteral("Recorded (UTC)"), timeText(content.start) + QStringLiteral(" to ") + timeText(content.end)},
        {QStringLiteral("Times in this report"),
         QStringLiteral("seconds from %1; the run covers %2 to %3")
             .arg(visibleText(content.clockOrigin), seconds(0), seconds(content.coveredS))},
    });

    layout.heading(QStringLiteral("Conditions"));
    layout.fields({
        {QStringLiteral("Ambient pressure"), conditionText(content.conditions.pressure, Readout::Pressure, 0)},
        {QStringLiteral("Bench temperature"), conditionText(content.conditions.temperature, Readout::Temperature, 1)},
        {QStringLiteral("Reference gas"), orNotEntered(content.conditions.referenceGas)},
        {QStringLiteral("Certificate"), orNotEntered(content.conditions.certificate)},
    });

    // Worked out once for both branches below.
    const std::optional<bool> steps = stepVerdict(spreads);
    if (content.procedure) {
        // The procedure's steps are the verdict; measurements made besides
        // them follow, with their own.
        procedureSection(layout, *content.procedure);
        // With a procedure, the measurement section appears only when there are measurements or a
        // judged step response.
        if (!content.measurements.empty() || steps) {
            layout.heading(QStringLiteral("Other measurements"));
            layout.paragraph(overallVerdict(content, steps), true);
            layout.table(measurementTable(content, steps));
        }
    } else {
        layout.heading(QStringLiteral("Measurements"));
        // The verdict first: a long table goes on over pages.
        layout.paragraph(overallVerdict(content, steps), true);
        if (content.measurements.empty() && !steps)
            layout.paragraph(QStringLiteral("No measurement was made."));
        else
            layout.table(measurementTable(content, steps));
    }

    // Blank lines for a reviewer's name and signature close the first section.
    layout.gap(14);
    layout.fields({
        {QStringLiteral("Reviewed by"), QStringLiteral("____________________________")},
        {QStringLiteral("Signature, date"), QStringLiteral("____________________________")},
    });
}

void details(ReportLayout& layout, const ReportContent& content, const std::vector<SpreadRow>& spreads)
{
    if (!content.steps.empty()) {
        layout.heading(QStringLiteral("Step response"));
        const auto timed = std::count_if(content.steps.begin(), content.steps.end(),
                                         [](const analysis::Step& s) { return s.measurable(); });
        // untimed counts the steps that were not measurable. Example: 12 steps with 2 untimed read
        // "12 steps of the CO2 waveform, of which 2 could not be timed and are not counted here…".
        const auto untimed = static_cast<std::ptrdiff_t>(content.steps.size()) - timed;
        layout.paragraph(QStringLiteral("%1 steps of the CO2 waveform%2. Delay and total response count from the "
                                        "marker set when the gas was switched, as exact as the hand that set it.")
                             .arg(content.steps.size())
                             .arg(untimed > 0 ? QStringLiteral(", of which %1 could not be timed and are not "
                                                               "counted here (the measurements above say why)")
                                                    .arg(untimed)
                                              : QString()));
        layout.table(stepTable(spreads));
    }

    if (!content.waveform.empty()) {
        // Room for the heading, a caption and the first plot is reserved, so the heading is not
        // left alone at a page's foot.
        layout.keep(kPlotHeight + 70);
        layout.heading(QStringLiteral("Plots"));
        std::vector<double> marks;
        for (const ReportMarker& m : content.markers)
            marks.push_back(m.atS);
        // More than 200 markers are not drawn at all, and the caption then leaves out "markers
        // dashed".
        if (marks.size() > 200) // a line each would fill the plot
            marks.clear();
        layout.paragraph(QStringLiteral("The whole run") + (marks.empty() ? QString() : QStringLiteral(", markers dashed")));
        layout.picture(waveformPlot(content.waveform, {}, layout.width(), kPlotHeight, marks), kPlotHeight);
        // stepsToPlot picks the steps; each is numbered by its index plus one.
        for (std::size_t i : stepsToPlot(content.steps))
            layout.picture(stepPlot(content.waveform, content.steps[i], int(i) + 1, layout.width(), kPlotHeight),
                           kPlotHeight);
        std::vector<std::pair<analysis::TimeRange, QString>> ranges;
        for (const analysis::MeasurementResult& m : content.measurements) {
            // Skipped: ranges with an infinite end and ranges under 4 s long.
            if (!std::isfinite(m.range.from) || !std::isfinite(m.range.to) || m.range.to - m.range.from < 4)
                continue; // the whole run, or a step's own short range: plotted above
            // A range within a microsecond of one already kept is plotted once, captioned with the
            // first measurement's name.
            const bool known = std::any_of(ranges.begin(), ranges.end(), [&](const auto& k) {
                return std::abs(k.first.from - m.range.from) < 1e-6 && std::abs(k.first.to - m.range.to) < 1e-6;
            });
            if (!known)
                ranges.emplace_back(m.range, visibleText(analysis::measurementText(m).what));
        }
        for (std::size_t i = 0; i < ranges.size() && i < kMaxRangePlots; ++i) {
            layout.keep(kPlotHeight + 30); // the caption on the plot's page
            layout.paragraph(ranges[i].second + QStringLiteral(", ") + rangeCell(ranges[i].first));
            layout.picture(waveformPlot(content.waveform, ranges[i].first, layout.width(), kPlotHeight), kPlotHeight);
        }
        // Example: six distinct ranges give four plots and the line "2 more ranges measured are in
        // the table on page 1, not plotted.".
        if (ranges.size() > kMaxRangePlots)
            layout.paragraph(QStringLiteral("%1 more ranges measured are in the table on page 1, not plotted.")
                                 .arg(ranges.size() - kMaxRangePlots));
    }

    layout.heading(QStringLiteral("Markers"));
    if (content.markers.empty()) {
        layout.paragraph(QStringLiteral("None."));
    } else {
        ReportTable table;
        table.headers = {QStringLiteral("Time (s)"), QStringLiteral("Label")};
        table.widths = {1, 5};
        for (const ReportMarker& m : content.markers)
            table.rows.push_back({QString::number(m.atS, 'f', 3), visibleText(m.text)});
        layout.table(table);
    }

    layout.heading(QStringLiteral("Operator's notes"));
    // Notes go one entry per line of visibleLines, each wrapped on its own.
    if (content.notes.trimmed().isEmpty())
        layout.paragraph(QStringLiteral("None."));
    else
        layout.lines(visibleLines(content.notes));
}

// `content` with every time counted from its clock's origin.
ReportContent onReportClock(ReportContent content)
{
    // Taken by value, so the caller's content is untouched; clockOffsetS goes to 0 so
    // writeReportPdf's second pass does not shift again. Every time moves back by the offset: a
    // marker at 130 s with an offset of 100 s is reported at 30 s.
    const double by = content.clockOffsetS;
    content.clockOffsetS = 0;
    for (ReportMarker& m : content.markers)
        m.atS -= by;
    for (analysis::MeasurementResult& m : content.measurements) {
        m.range.from -= by; // an open end stays open
        m.range.to -= by;
    }
    // The waveform's time axis moves by the same amount, so plots line up with markers and steps.
    content.waveform.t.shift(-by);
    for (analysis::Step& s : content.steps) {
        // Each of the step's four times is moved, and markerS only when the step has one.
        for (double* t : {&s.leavesS, &s.reachesS, &s.at10S, &s.at90S})
            *t -= by;
        if (s.markerS)
            *s.markerS -= by;
    }
    return content;
}

} // namespace

QString writeReportPdf(const ReportContent& given, QIODevice& out)
{
    // Times are moved onto the report clock first; the copy has a zero offset, so this recurses
    // once.
    if (given.clockOffsetS != 0)
        return writeReportPdf(onReportClock(given), out);
    const ReportContent& content = given;
    QPdfWriter writer(&out);
    // PDF/A-1b, A4 and no page margins: the layout keeps its own margins, and the resolution makes
    // the painter's units kDpi to the inch.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kDpi);
    writer.setTitle(QStringLiteral("Test report: ") + visibleText(content.captureName));
    writer.setCreator(QStringLiteral("talvo_to_pc ") + visibleText(content.programVersion));

    // No ligatures: "ff" copied out of the report (or read by pdftotext) must
    // stay two letters, not one sign.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    // Layout runs before painting begins, so every page's footer can carry the total page count.
    ReportLayout layout(writer, font);
    // Step statistics are worked out once, for the first page's verdicts and for the details' step
    // table.
    const std::vector<SpreadRow> spreads = spreadRows(content);
    firstPage(layout, content, spreads);
    details(layout, content, spreads);

    QPainter painter;
    // Failures come back as text for the caller to show; nothing more is drawn.
    if (!painter.begin(&writer))
        return QStringLiteral("the PDF could not be started");
    QString footer = QStringLiteral("Test report of ") + visibleText(content.captureName);
    if (!content.sha256.isEmpty())
        footer += QStringLiteral(", SHA-256 ") + visibleText(content.sha256.left(16)) + QStringLiteral("\u2026");
    layout.draw(writer, painter, footer);
    if (!painter.end())
        return QStringLiteral("the PDF could not be finished");
    // An empty text means the PDF was written.
    return {};
}
