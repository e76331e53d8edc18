/*
 * Turns a left press on the groove, away from the handle, into a jump: the handle is moved under
 * the pointer first, so QSlider then finds the press on the handle and begins an ordinary drag.
 */
#include "ui/SeekSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

SeekSlider::SeekSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
}

QRect SeekSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void SeekSlider::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !handleRect().contains(at)) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const int handleWidth = handleRect().width();
        // The handle's centre travels the groove less one handle width, and span is at least 1.
        // With a 200-pixel groove and a 20-pixel handle, a press 110 pixels in gives x 100 of span
        // 180.
        const int span = std::max(1, groove.width() - handleWidth);
        const int x = at.x() - groove.x() - handleWidth / 2;
        setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span, option.upsideDown));
    }
    // Now on the handle: the press takes it, as a drag would.
    QSlider::mousePressEvent(event);
}
