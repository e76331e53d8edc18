/*
 * Writes the plot as PNG, SVG or PDF, chosen by the path's suffix, with a bold title row above the
 * plots for the image only. TitleRow inserts that row when it is built and removes it when it is
 * destroyed, so the on-screen layout comes back on every return after the row was added. Errors
 * come back as text; an empty text means success.
 */
#include "ui/TrendImage.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QSvgGenerator>

namespace {

// A title row above the plots while the image is made.
class TitleRow {
public:
    TitleRow(QCustomPlot& plot, const QString& text)
        : plot_(plot)
    {
        plot_.plotLayout()->insertRow(0);
        title_ = new QCPTextElement(&plot_, text, QFont(plot_.font().family(), 11, QFont::Bold));
        plot_.plotLayout()->addElement(0, 0, title_);
    }
    ~TitleRow()
    {
        // remove deletes the title element, simplify drops the emptied row, and the replot shows
        // the plots as they were.
        plot_.plotLayout()->remove(title_);
        plot_.plotLayout()->simplify();
        plot_.replot();
    }
    TitleRow(const TitleRow&) = delete;
    TitleRow& operator=(const TitleRow&) = delete;

private:
    QCustomPlot& plot_;
    QCPTextElement* title_ = nullptr;
};

} // namespace

QString saveTrendImage(QCustomPlot& plot, const QString& path, const QString& title, QSize size)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf"))
        return QObject::tr("choose a name ending in .png, .svg or .pdf");
    const int width = size.isEmpty() ? std::max(plot.width(), 640) : size.width();
    const int height = size.isEmpty() ? std::max(plot.height(), 480) : size.height();
    TitleRow row(plot, title);
    // Replotting first lays the plots out with the title row, before any export renders them.
    plot.replot();
    bool ok = false;
    if (suffix == QLatin1String("png")) {
        ok = plot.savePng(path, width, height);
    } else if (suffix == QLatin1String("pdf")) {
        ok = plot.savePdf(path, width, height, QCP::epAllowCosmetic, QStringLiteral("Talvo_to_pc"), title);
    } else {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(title);
        QCPPainter painter;
        if (painter.begin(&svg)) {
            plot.toPainter(&painter, width, height);
            ok = painter.end();
        }
    }
    // A write counts as failed unless the exporter reports success and a file that is not empty
    // exists at path.
    if (!ok || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return QObject::tr("%1 could not be written").arg(QFileInfo(path).fileName());
    return {};
}
