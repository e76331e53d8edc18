#pragma once
// The report's pages laid out before any is drawn, so each page can say
// "Page 2 of 5": text wrapped to the line (at word boundaries, or inside a
// word longer than a line), tables whose rows continue on the next page with
// their header repeated, pictures kept whole. Nothing is cut: whatever does
// not fit goes on the next page.

#include <QFont>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPaintDevice;
class QPainter;
class QPdfWriter;

struct ReportTable {
    QStringList headers;
    std::vector<double> widths; // shares of the line, one per column
    std::vector<QStringList> rows;
    int verdictColumn = -1; // "FAIL" there is drawn to stand out
};

class ReportLayout {
public:
    // `device` is what the pages are drawn on (its fonts' metrics); `font`
    // the body text's family.
    ReportLayout(QPaintDevice& device, const QFont& font);

    int width() const { return width_; }

    void title(const QString& text);
    // Kept together with at least the first lines after it.
    void heading(const QString& text);
    void paragraph(const QString& text, bool bold = false);
    // Each entry a line of its own (wrapped where longer than the line).
    void lines(const QStringList& lines);
    // Label and value in two columns: "Operator" "not entered".
    void fields(const std::vector<std::pair<QString, QString>>& fields);
    void table(const ReportTable& table);
    // A box around a few lines: what the reader must not miss.
    void notice(const QString& text);
    // `picture` is width() wide and `height` high.
    void picture(const QPicture& picture, int height);
    void gap(int height) { y_ += height; }
    // Starts a new page unless `height` more fits on this one: to keep a
    // heading with what it heads.
    void keep(int height) { ensure(height); }

    int pageCount() const { return int(pages_.size()); }

    // Draws every page; each gets `footer` and "Page i of n" at its foot.
    void draw(QPdfWriter& writer, QPainter& painter, const QString& footer) const;

private:
    using Item = std::function<void(QPainter&)>;

    QFont font(double points, bool bold) const;
    double lineHeight(const QFont& font) const;
    QStringList wrap(const QString& text, const QFont& font, double width) const;
    void ensure(double height);
    void newPage();
    void add(Item item) { pages_.back().push_back(std::move(item)); }
    void textLines(const QStringList& lines, const QFont& font, double x, double indent);
    void tableHeader(const ReportTable& table, const std::vector<double>& xs, const std::vector<double>& ws,
                     const QFont& font);

    QPaintDevice& device_;
    QFont base_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int bottom_ = 0;
    double y_ = 0;
    std::vector<std::vector<Item>> pages_;
};
