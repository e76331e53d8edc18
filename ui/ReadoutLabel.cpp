#include "ui/ReadoutLabel.h"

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
    update();
}

void ReadoutLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect area = contentsRect();
    const int width = fontMetrics().horizontalAdvance(text_);
    // A text wider than the label shows its start rather than its middle.
    const Qt::Alignment h = width <= area.width() ? Qt::AlignHCenter : Qt::AlignLeft;
    p.setClipRect(area);
    p.drawText(area, h | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}
