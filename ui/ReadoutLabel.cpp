#include "ui/ReadoutLabel.h"

#include "ui/RepaintPacer.h"

#include <QApplication>
#include <QPainter>

ReadoutLabel::ReadoutLabel(const QString& text, QWidget* parent)
    : QFrame(parent)
    , text_(text)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ReadoutLabel::setText(const QString& text)
{
    if (text.size() <= kShownChars) {
        if (text == text_)
            return;
        text_ = text;
    } else {
        const QStringView shown = QStringView(text).left(kShownChars);
        if (shown == text_)
            return;
        text_ = shown.toString();
    }
    // The text is the new one from now on; the screen follows with the next frame.
    RepaintPacer::instance().request(this);
}

void ReadoutLabel::setStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    RepaintPacer::instance().request(this);
}

void ReadoutLabel::paintEvent(QPaintEvent* event)
{
    RepaintPacer::instance().painting();
    QFrame::paintEvent(event);
    if (text_.isEmpty())
        return;
    QPainter p(this);
    // The label's own palette carries its colour in every group; grey comes
    // from the application's.
    p.setPen(stale_ ? QApplication::palette(this).color(QPalette::Disabled, QPalette::WindowText)
                    : palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    QFont font = this->font();
    int width = QFontMetrics(font).horizontalAdvance(text_);
    Qt::Alignment h = Qt::AlignHCenter;
    if (width > area.width()) {
        if (text_.size() <= kShrinkToFitChars) {
            // A value slightly too wide for its box ("21.1" in the big
            // font) is shown whole in a smaller size rather than cut.
            font.setPointSizeF(font.pointSizeF() * area.width() / (width + 1));
        } else {
            // A long text shows its start rather than its middle.
            h = Qt::AlignLeft;
        }
    }
    p.setFont(font);
    p.setClipRect(area);
    p.drawText(area, h | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}
