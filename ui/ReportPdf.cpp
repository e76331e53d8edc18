#include "ui/ReportPdf.h"

#include "analysis/MeasurementText.h"

#include <qcustomplot.h>

#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDpi = 96; // the painter's units: screen pixels on an A4 page
constexpr int kMargin = 56;
constexpr int kMaxPlotPoints = 4000; // a long range is drawn as min/max pairs

// Lays out text line by line down the pages.
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter& painter)
        : writer_(writer)
        , painter_(painter)
    {
        width_ = painter.viewport().width() - 2 * kMargin;
        bottom_ = painter.viewport().height() - kMargin;
        y_ = kMargin;
    }

    int width() const { return width_; }

    void ensure(int height)
    {
        if (y_ + height > bottom_) {
            writer_.newPage();
            y_ = kMargin;
        }
    }

    void heading(const QString& text)
    {
        QFont font = painter_.font();
        font.setPointSizeF(13);
        font.setBold(true);
        line(text, font, 8);
    }

    void text(const QString& text, bool bold = false)
    {
        QFont font = painter_.font();
        font.setPointSizeF(9.5);
        font.setBold(bold);
        line(text, font, 2);
    }

    void gap(int height) { y_ += height; }

    // Draws `picture` (width() wide) at the current line.
    void picture(const QPicture& picture, int height)
    {
        ensure(height);
        painter_.drawPicture(kMargin, y_, picture);
        y_ += height + 8;
    }

private:
    void line(const QString& text, const QFont& font, int after)
    {
        painter_.setFont(font);
        const QRect bounds
            = painter_.boundingRect(QRect(kMargin, 0, width_, 10000), Qt::TextWordWrap | Qt::AlignLeft, text);
        ensure(bounds.height());
        painter_.drawText(QRect(kMargin, y_, width_, bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
        y_ += bounds.height() + after;
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    int width_ = 0;
    int bottom_ = 0;
    int y_ = 0;
};

// The waveform in `range`, at most kMaxPlotPoints points: min and max of
// each slice where there are more samples.
void plotData(const analysis::Series& wave, analysis::TimeRange range, QVector<double>& t, QVector<double>& v)
{
    const analysis::IndexRange idx = analysis::indexRange(wave, range);
    const std::size_t n = idx.size();
    if (n <= std::size_t(kMaxPlotPoints)) {
        for (std::size_t i = idx.begin; i < idx.end; ++i) {
            t.append(wave.t[i]);
            v.append(wave.v[i]);
        }
        return;
    }
    const std::size_t slices = kMaxPlotPoints / 2;
    for (std::size_t s = 0; s < slices; ++s) {
        const std::size_t a = idx.begin + n * s / slices;
        const std::size_t b = idx.begin + n * (s + 1) / slices;
        if (a >= b)
            continue;
        const auto [lo, hi] = std::minmax_element(wave.v.begin() + long(a), wave.v.begin() + long(b));
        const std::size_t first = std::size_t(std::min(lo, hi) - wave.v.begin());
        const std::size_t second = std::size_t(std::max(lo, hi) - wave.v.begin());
        t.append(wave.t[first]);
        v.append(wave.v[first]);
        t.append(wave.t[second]);
        v.append(wave.v[second]);
    }
}

QPicture trendPlot(const analysis::Series& wave, analysis::TimeRange range, int width, int height)
{
    QCustomPlot plot;
    plot.resize(width, height);
    QVector<double> t, v;
    plotData(wave, range, t, v);
    QCPGraph* graph = plot.addGraph();
    graph->setData(t, v, true);
    graph->setPen(QPen(QColor(0, 90, 160), 1));
    plot.xAxis->setLabel(QStringLiteral("s"));
    plot.yAxis->setLabel(QStringLiteral("CO2 mmHg"));
    if (!t.isEmpty())
        plot.xAxis->setRange(t.front(), std::max(t.back(), t.front() + 1e-3));
    plot.yAxis->rescale();
    const QCPRange y = plot.yAxis->range();
    plot.yAxis->setRange(y.lower - 1, y.upper + 1);

    QPicture picture;
    QCPPainter painter(&picture);
    plot.toPainter(&painter, width, height);
    painter.end();
    return picture;
}

QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("-");
}

} // namespace

std::vector<analysis::TimeRange> plottedRanges(const ReportContent& content)
{
    std::vector<analysis::TimeRange> ranges;
    if (content.waveform.empty())
        return ranges;
    const double first = content.waveform.t.front();
    const double last = content.waveform.t.back();
    for (const analysis::MeasurementResult& m : content.measurements) {
        analysis::TimeRange r{std::isfinite(m.range.from) ? m.range.from : first,
                              std::isfinite(m.range.to) ? m.range.to : last};
        // A step's own range is short: show a little either side.
        if (r.to - r.from < 4) {
            const double mid = (r.from + r.to) / 2;
            r = {mid - 2, mid + 2};
        }
        const bool known = std::any_of(ranges.begin(), ranges.end(), [&](const analysis::TimeRange& k) {
            return std::abs(k.from - r.from) < 1e-6 && std::abs(k.to - r.to) < 1e-6;
        });
        if (!known)
            ranges.push_back(r);
    }
    return ranges;
}

QString writeReportPdf(const ReportContent& content, QIODevice& out)
{
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(kDpi);
    writer.setTitle(QStringLiteral("Test report: ") + content.captureName);
    writer.setCreator(QStringLiteral("talvo_to_pc ") + content.programVersion);
    QPainter painter;
    if (!painter.begin(&writer))
        return QStringLiteral("the PDF could not be started");
    // No ligatures: "ff" copied out of the report (or read by pdftotext) must
    // stay two letters, not one sign.
    QFont font = painter.font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    Pages pages(writer, painter);

    pages.heading(QStringLiteral("Talvo CO2 board test report"));
    pages.text(QStringLiteral("Program: talvo_to_pc ") + content.programVersion);
    pages.text(QStringLiteral("Capture: ") + content.captureName);
    pages.text(QStringLiteral("SHA-256: ") + content.sha256);
    pages.text(QStringLiteral("Port: ") + (content.port.isEmpty() ? QStringLiteral("-") : content.port)
               + QStringLiteral("   Device: ") + (content.device.isEmpty() ? QStringLiteral("-") : content.device));
    pages.text(QStringLiteral("Start: ") + timeText(content.start) + QStringLiteral("   End: ")
               + timeText(content.end));
    const auto entered = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    pages.text(QStringLiteral("Board: serial number %1   firmware %2   hardware %3")
                   .arg(entered(content.boardSerialNumber), entered(content.boardFirmwareRevision),
                        entered(content.boardHardwareRevision)));
    pages.gap(6);

    pages.heading(QStringLiteral("Operator's notes"));
    pages.text(content.notes.isEmpty() ? QStringLiteral("(none)") : content.notes);
    pages.gap(6);

    pages.heading(QStringLiteral("Markers"));
    if (content.markers.empty())
        pages.text(QStringLiteral("(none)"));
    for (const ReportMarker& m : content.markers)
        pages.text(QStringLiteral("%1 s  %2").arg(QString::number(m.atS, 'f', 3), m.text));
    pages.gap(6);

    pages.heading(QStringLiteral("Measurements"));
    if (content.measurements.empty())
        pages.text(QStringLiteral("(none)"));
    for (const analysis::MeasurementResult& result : content.measurements) {
        const analysis::MeasurementText m = analysis::measurementText(result);
        pages.ensure(80);
        pages.text(m.what + QStringLiteral(" - ") + m.range, true);
        pages.text(QStringLiteral("Result: ") + m.result);
        pages.text(QStringLiteral("Reference: %1   Tolerance: %2   Verdict: %3").arg(m.reference, m.tolerance, m.verdict));
        if (!m.note.isEmpty())
            pages.text(QStringLiteral("Note: ") + m.note);
        pages.gap(4);
    }

    const std::vector<analysis::TimeRange> ranges = plottedRanges(content);
    if (!ranges.empty()) {
        pages.gap(6);
        pages.heading(QStringLiteral("Trends of the ranges measured"));
    }
    const int plotHeight = 220;
    for (const analysis::TimeRange& r : ranges) {
        pages.ensure(plotHeight + 30);
        pages.text(QStringLiteral("Waveform, ") + analysis::rangeText(r));
        pages.picture(trendPlot(content.waveform, r, pages.width(), plotHeight), plotHeight);
    }
    if (!painter.end())
        return QStringLiteral("the PDF could not be finished");
    return {};
}
