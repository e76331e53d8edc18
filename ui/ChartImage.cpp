/*
 * Builds the saved chart image. It grabs the client widget's area covering the chart and its scale
 * labels, paints the chart's own image over its part at device pixels, then appends a caption line
 * below.
 */
#include "ui/ChartImage.h"

#include "ui/Form1.h"
#include "ui/WaveformChart.h"

#include <talvo/Version.h>

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The labels of the chart's scale, at its right edge.
constexpr const char* kScaleLabels[] = {"Label4", "Label7", "Label25", "Label3"};

// This is the caption's pixel size before the device scale is applied.
constexpr int kCaptionPixels = 12; // at a device scale of 1

} // namespace

QString chartImageCaption(const QString& port, const QDateTime& when)
{
    // The trailing t in the date format adds the time zone's abbreviation.
    return QStringLiteral("Talvo_to_pc %1 \u00B7 %2 \u00B7 %3")
        .arg(QLatin1String(talvo::kVersion), port, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")));
}

QImage withCaptionLine(const QImage& above, const QString& caption, const QFont& font, const QColor& background)
{
    const QFontMetrics metrics(font);
    // The margin is a quarter of the font height plus 2, and at least 1. A font height of 14 gives
    // a margin of 4 and a line of 22.
    const int margin = qMax(1, (metrics.height() + 2) / 4);
    const int line = metrics.height() + 2 * margin;
    QImage out(above.width(), above.height() + line, QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    QImage top = above;
    // The copy's ratio is set to 1 so drawImage places it pixel for pixel instead of shrinking it
    // by its ratio.
    top.setDevicePixelRatio(1);
    p.drawImage(0, 0, top);
    p.setFont(font);
    // Black text goes on light backgrounds and white text on dark ones.
    p.setPen(background.lightnessF() > 0.5 ? Qt::black : Qt::white);
    const QRect text(margin, above.height(), qMax(0, out.width() - 2 * margin), line);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(caption, Qt::ElideMiddle, text.width()));
    p.end();
    out.setText(QStringLiteral("Description"), caption);
    return out;
}

QImage chartImage(const Form1& window, const QString& caption)
{
    const WaveformChart* chart = window.chart();
    QWidget* client = chart->parentWidget();
    QRect area = chart->geometry();
    for (const char* name : kScaleLabels) {
        // Labels that are not found are skipped; area grows to cover each label that is.
        if (const QWidget* label = client->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            area |= label->geometry();
    }
    const QImage& drawn = chart->image();
    // The scale comes from the chart's drawn image if there is one, otherwise from the client's
    // ratio.
    const qreal scale = drawn.isNull() ? client->devicePixelRatioF() : drawn.devicePixelRatio();

    // The labels and the chart's frame as painted; then the chart's own
    // pixels over its part, so that part is exactly what was drawn.
    QImage shown = client->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    if (!drawn.isNull()) {
        QImage exact = drawn;
        exact.setDevicePixelRatio(1);
        // This is the chart's contents in logical pixels relative to the grabbed area, scaled to
        // device pixels. A chart at (10,20) with contents at (1,1) and the area at (10,5) gives
        // (1,16), which becomes (2,32) at scale 2.
        const QPoint offset = chart->geometry().topLeft() + chart->contentsRect().topLeft() - area.topLeft();
        QPainter p(&shown);
        p.drawImage(QPoint(qRound(offset.x() * scale), qRound(offset.y() * scale)), exact);
    }

    QFont font = window.font();
    // The image is in raw pixels, so the font is sized by the scale; at scale 2 it is 24 px.
    font.setPixelSize(qRound(kCaptionPixels * scale));
    return withCaptionLine(shown, caption, font, client->palette().color(client->backgroundRole()));
}
