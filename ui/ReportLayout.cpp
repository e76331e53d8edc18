/*
 * Lays a report out before drawing any of it: each public call measures its text against the
 * device, moves the cursor y_ down and appends a drawing closure, holding copies of what it needs,
 * to the current page's list. draw later replays those closures page by page through a QPdfWriter
 * and adds a footer to each page, which can give the page count because every page already exists.
 * ensure is the one page-break rule: it opens a new page when the next piece would pass bottom_,
 * unless the cursor is still at the page's top. device_ is a reference, so the device must outlive
 * the layout.
 */
#include "ui/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kMargin = 56; // in the device's pixels (96 a inch): 15 mm
constexpr int kFooter = 24; // room kept at the foot of each page
constexpr double kBodyPoints = 9;
constexpr int kCellPadding = 4;
const QColor kRule(150, 150, 150);
const QColor kFail(170, 0, 0);

} // namespace

ReportLayout::ReportLayout(QPaintDevice& device, const QFont& font)
    : device_(device)
    , base_(font)
{
    // bottom_ is the lowest y any content may reach; the footer is drawn below it, in the room
    // kFooter and the bottom margin keep.
    left_ = kMargin;
    top_ = kMargin;
    width_ = device.width() - 2 * kMargin;
    bottom_ = device.height() - kMargin - kFooter;
    // The first page is opened here so add always has a page to append to.
    newPage();
}

QFont ReportLayout::font(double points, bool bold) const
{
    QFont f = base_;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

double ReportLayout::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font, &device_).lineSpacing();
}

QStringList ReportLayout::wrap(const QString& text, const QFont& font, double width) const
{
    QStringList out;
    QTextLayout layout(text, font, &device_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // When no line comes back, one empty line is returned, so an empty text still takes a line's
    // height and, in fields, still draws its label.
    if (out.isEmpty())
        out << QString();
    return out;
}

void ReportLayout::newPage()
{
    pages_.emplace_back();
    y_ = top_;
}

void ReportLayout::ensure(double height)
{
    // The y_ > top_ test means an item taller than a whole page is placed at the top of a fresh
    // page instead of opening page after page.
    if (y_ + height > bottom_ && y_ > top_)
        newPage();
}

void ReportLayout::textLines(const QStringList& lines, const QFont& font, double x, double indent)
{
    const double h = lineHeight(font);
    const double ascent = QFontMetricsF(font, &device_).ascent();
    bool first = true;
    for (const QString& line : lines) {
        // Each line is checked on its own, so a long paragraph continues on the next page; indent
        // moves every line after the first, and every caller here passes 0.
        ensure(h);
        const double lineX = first ? x : x + indent;
        first = false;
        // drawText takes the baseline, so the line's top y_ is moved down by the font's ascent.
        const double baseline = y_ + ascent;
        add([font, lineX, baseline, line](QPainter& p) {
            p.setFont(font);
            p.drawText(QPointF(lineX, baseline), line);
        });
        y_ += h;
    }
}

void ReportLayout::title(const QString& text)
{
    const QFont f = font(15, true);
    textLines(wrap(text, f, width_), f, left_, 0);
    y_ += 6;
}

void ReportLayout::heading(const QString& text)
{
    const QFont f = font(12, true);
    y_ += 8;
    // The heading moves to a new page unless it and four body lines fit below it.
    ensure(lineHeight(f) + 4 * lineHeight(font(kBodyPoints, false)));
    textLines(wrap(text, f, width_), f, left_, 0);
    y_ += 3;
}

void ReportLayout::paragraph(const QString& text, bool bold)
{
    const QFont f = font(kBodyPoints, bold);
    textLines(wrap(text, f, width_), f, left_, 0);
    y_ += 2;
}

void ReportLayout::lines(const QStringList& lines)
{
    const QFont f = font(kBodyPoints, false);
    for (const QString& line : lines)
        textLines(wrap(line, f, width_), f, left_, 0);
    y_ += 2;
}

void ReportLayout::fields(const std::vector<std::pair<QString, QString>>& fields)
{
    const QFont label = font(kBodyPoints, true);
    const QFont value = font(kBodyPoints, false);
    // Labels get a quarter of the line and are not wrapped; values wrap in the other three
    // quarters, and only the first line of a value carries its label.
    const double labelWidth = width_ * 0.25;
    const double h = lineHeight(value);
    const double ascent = QFontMetricsF(value, &device_).ascent();
    for (const auto& [name, text] : fields) {
        const QStringList valueLines = wrap(text, value, width_ - labelWidth);
        for (qsizetype i = 0; i < valueLines.size(); ++i) {
            ensure(h);
            const double baseline = y_ + ascent;
            const QString line = valueLines[i];
            const QString caption = i == 0 ? name : QString();
            const double x = left_;
            add([=](QPainter& p) {
                if (!caption.isEmpty()) {
                    p.setFont(label);
                    p.drawText(QPointF(x, baseline), caption);
                }
                p.setFont(value);
                p.drawText(QPointF(x + labelWidth, baseline), line);
            });
            y_ += h;
        }
    }
    y_ += 2;
}

void ReportLayout::tableHeader(const ReportTable& table, const std::vector<double>& xs, const std::vector<double>& ws,
                               const QFont& font)
{
    std::vector<QStringList> cells;
    std::size_t n = 1;
    for (std::size_t c = 0; c < xs.size(); ++c) {
        cells.push_back(wrap(table.headers.value(qsizetype(c)), font, ws[c] - 2 * kCellPadding));
        n = std::max(n, std::size_t(cells.back().size()));
    }
    const double h = lineHeight(font);
    const double ascent = QFontMetricsF(font, &device_).ascent();
    const double top = y_;
    // The header is as tall as its tallest wrapped cell plus 2, and its tinted band spans the full
    // width.
    const double height = double(n) * h + 2;
    const double left = left_;
    const double right = left_ + width_;
    add([=](QPainter& p) {
        p.fillRect(QRectF(left, top, right - left, height), QColor(232, 236, 242));
        p.setFont(font);
        for (std::size_t c = 0; c < cells.size(); ++c)
            for (qsizetype i = 0; i < cells[c].size(); ++i)
                p.drawText(QPointF(xs[c] + kCellPadding, top + 1 + double(i) * h + ascent), cells[c][i]);
    });
    y_ += height;
}

void ReportLayout::table(const ReportTable& table)
{
    const QFont head = font(kBodyPoints - 0.5, true);
    const QFont body = font(kBodyPoints - 0.5, false);
    const QFont fail = font(kBodyPoints - 0.5, true);
    // Widths are shares: widths {1, 5} on a 600-unit line give columns 100 and 500 wide, starting
    // at left_ and left_ + 100.
    const double total = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
    std::vector<double> xs;
    std::vector<double> ws;
    double x = left_;
    for (double w : table.widths) {
        xs.push_back(x);
        ws.push_back(width_ * w / total);
        x += ws.back();
    }
    const double h = lineHeight(body);
    const double ascent = QFontMetricsF(body, &device_).ascent();
    // headHeight assumes a two-line header; it sizes the first check, which keeps the header with
    // one row, and the test of whether a row fits on a page below a header.
    const double headHeight = lineHeight(head) * 2 + 2;

    ensure(headHeight + h + 4);
    tableHeader(table, xs, ws, head);
    for (const QStringList& row : table.rows) {
        std::vector<QStringList> cells;
        std::size_t n = 1;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            cells.push_back(wrap(row.value(qsizetype(c)), body, ws[c] - 2 * kCellPadding));
            n = std::max(n, std::size_t(cells.back().size()));
        }
        // A row goes on as few pages as it needs: whole where it fits on
        // a page, else line by line.
        std::size_t from = 0;
        while (from < n) {
            const double needed = double(n - from) * h + 4;
            // A row that fits on a page is kept whole; a longer one starts
            // here and goes on over the next pages.
            const bool fitsAPage = needed <= bottom_ - top_ - headHeight;
            // A new page, with the header repeated, starts when the rest of the row does not fit
            // here and either it would fit on a fresh page or not even one line fits here.
            // Example: with 30 lines of room on a fresh page, a 10-line row finding 5 lines of
            // room moves to the next page, while a 50-line row fills those 5 lines and continues.
            if (y_ + needed > bottom_ && (fitsAPage || y_ + h + 4 > bottom_)) {
                newPage();
                tableHeader(table, xs, ws, head);
            }
            // room is at least one line, so every pass draws something and the loop ends.
            const std::size_t room = std::max<std::size_t>(1, std::size_t((bottom_ - y_ - 4) / h));
            const std::size_t count = std::min(n - from, room);
            const double top = y_;
            const double left = left_;
            const double right = left_ + width_;
            const int verdict = table.verdictColumn;
            add([=](QPainter& p) {
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    // Only the verdict column's first line counts, and only when it reads exactly
                    // FAIL; shorter cells simply run out of lines before count.
                    const bool failed = int(c) == verdict && cells[c].value(0) == QLatin1String("FAIL");
                    p.setFont(failed ? fail : body);
                    p.setPen(failed ? kFail : QColor(Qt::black));
                    for (std::size_t i = from; i < from + count && i < std::size_t(cells[c].size()); ++i)
                        p.drawText(QPointF(xs[c] + kCellPadding, top + 2 + double(i - from) * h + ascent),
                                   cells[c][qsizetype(i)]);
                }
                p.setPen(kRule);
                // A grey rule closes each piece of a row, so a row split over pages is ruled on
                // each.
                p.drawLine(QPointF(left, top + double(count) * h + 4), QPointF(right, top + double(count) * h + 4));
                p.setPen(Qt::black);
            });
            y_ += double(count) * h + 4;
            from += count;
        }
    }
    y_ += 4;
}

void ReportLayout::notice(const QString& text)
{
    const QFont f = font(kBodyPoints, true);
    const QStringList lines = wrap(text, f, width_ - 16);
    const double h = lineHeight(f);
    const double ascent = QFontMetricsF(f, &device_).ascent();
    const double height = double(lines.size()) * h + 12;
    // The box is never split: the check is capped at a page's height and the whole box is drawn
    // from where it starts.
    ensure(std::min(height, double(bottom_ - top_)));
    const double top = y_;
    const double left = left_;
    const double w = width_;
    add([=](QPainter& p) {
        p.setPen(QPen(kFail, 1.5));
        p.drawRect(QRectF(left, top, w, height));
        p.setPen(Qt::black);
        p.setFont(f);
        for (qsizetype i = 0; i < lines.size(); ++i)
            p.drawText(QPointF(left + 8, top + 6 + double(i) * h + ascent), lines[i]);
    });
    y_ += height + 6;
}

void ReportLayout::picture(const QPicture& picture, int height)
{
    // A picture is never split; 8 units of space follow it.
    ensure(height);
    const double top = y_;
    const int left = left_;
    add([=](QPainter& p) { p.drawPicture(QPointF(left, top), picture); });
    y_ += height + 8;
}

void ReportLayout::draw(QPdfWriter& writer, QPainter& painter, const QString& footer) const
{
    const QFont f = font(8, false);
    const double baseline = device_.height() - kMargin + QFontMetricsF(f, &device_).ascent();
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        // The writer starts on its first page, so only later pages need newPage.
        if (i > 0)
            writer.newPage();
        for (const Item& item : pages_[std::size_t(i)])
            item(painter);
        painter.setFont(f);
        painter.setPen(kRule);
        // The footer sits in the bottom margin: its baseline lies the font's ascent below the line
        // kMargin from the device's bottom edge, with a rule 14 units higher.
        painter.drawLine(QPointF(left_, baseline - 14), QPointF(left_ + width_, baseline - 14));
        painter.setPen(Qt::black);
        const QString page = QStringLiteral("Page %1 of %2").arg(i + 1).arg(count);
        const double pageWidth = QFontMetricsF(f, &device_).horizontalAdvance(page);
        // The footer text is shortened in the middle to leave room for the page number and 24
        // units of space.
        const QString left = QFontMetricsF(f, &device_).elidedText(footer, Qt::ElideMiddle, width_ - pageWidth - 24);
        painter.drawText(QPointF(left_, baseline), left);
        painter.drawText(QPointF(left_ + width_ - pageWidth, baseline), page);
    }
}
