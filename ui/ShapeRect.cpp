/*
 * Paints a border as four filled bands along the widget's inner edges, and lets mouse events pass
 * through to what lies below.
 */
#include "ui/ShapeRect.h"

#include <QPainter>

ShapeRect::ShapeRect(const QColor& border, int borderWidth, QWidget* parent)
    : QWidget(parent)
    , border_(border)
    , width_(borderWidth)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeRect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(QRect(r.left(), r.top(), r.width(), width_), border_);
    // bottom() is the last row, hence the +1: a 2-pixel band on a 100-row widget fills rows 98 and
    // 99.
    p.fillRect(QRect(r.left(), r.bottom() - width_ + 1, r.width(), width_), border_);
    p.fillRect(QRect(r.left(), r.top(), width_, r.height()), border_);
    p.fillRect(QRect(r.right() - width_ + 1, r.top(), width_, r.height()), border_);
}
