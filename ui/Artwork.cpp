/*
 * Draws the program's logo and icon in code, both built from one breath() trace of a capnogram
 * mapped into a rectangle. paintProgramIcon paints the icon into a square, and programIcon renders
 * that at six sizes into one QIcon. logoPixmap draws at a fixed 220 x 50 design size and scales
 * the painter to the requested size, so its coordinates never change with the target.
 */
#include "ui/Artwork.h"

#include "ui/Colours.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

// One breath of a capnogram in a unit box: baseline, upstroke, plateau with
// a slight rise, downstroke.
QPainterPath breath(const QRectF& box)
{
    // fx and fy are fractions of the box, with fy counted up from the bottom because Qt's y grows
    // downward. For the box (8, 9, 34, 32), whose bottom is 41, at(0.5, 0.5) gives (8 + 17, 41 -
    // 16) = (25, 25).
    const auto at = [&](double fx, double fy) {
        return QPointF(box.left() + fx * box.width(), box.bottom() - fy * box.height());
    };
    QPainterPath path(at(0.0, 0.05));
    path.lineTo(at(0.18, 0.05));
    path.cubicTo(at(0.22, 0.05), at(0.22, 0.80), at(0.28, 0.82));
    path.lineTo(at(0.66, 0.95));
    path.cubicTo(at(0.70, 0.95), at(0.70, 0.05), at(0.76, 0.05));
    path.lineTo(at(1.0, 0.05));
    return path;
}

} // namespace

void paintProgramIcon(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size, size);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::darkBlue);
    // The rectangle is inset half a pixel so the antialiased edge stays inside the square. The
    // corner radius is 18% of the side.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), size * 0.18, size * 0.18);
    // The pen grows with the size but is never thinner than 1.5 px. At size 16, 16 / 12 = 1.33
    // becomes 1.5; at size 48 it is 4.
    QPen pen(colours::orange, std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The trace is inset 12% at the left and right and 20% at the top and bottom, which keeps its
    // round caps off the rounded corners.
    p.drawPath(breath(r.adjusted(size * 0.12, size * 0.2, -size * 0.12, -size * 0.2)));
}

QPixmap logoPixmap(const QSize& target, qreal devicePixelRatio)
{
    const QSize size(220, 50);
    // The pixmap holds device pixels, for example 440 x 100 for a 220 x 50 target at ratio 2.
    // Setting its ratio makes it lay out at the target's logical size, and the painter applies
    // that ratio itself.
    QPixmap pixmap(target * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(colours::white);

    QPainter p(&pixmap);
    // This maps design units onto the target on top of the device ratio. For a 110 x 25 target
    // both factors are 0.5.
    p.scale(double(target.width()) / size.width(), double(target.height()) / size.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(colours::grey, 1));
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));

    QPen trace(colours::orange, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trace);
    p.drawPath(breath(QRectF(8, 9, 34, 32)));
    // The two breaths sit side by side, 34 units each, from x 8 to 76, so the name text starting
    // at 84 clears them.
    p.drawPath(breath(QRectF(42, 9, 34, 32)));

    QFont name(QStringLiteral("Arial"));
    name.setPixelSize(26);
    name.setBold(true);
    p.setFont(name);
    p.setPen(colours::darkBlue);
    p.drawText(QRectF(84, 2, 132, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Talvo"));

    QFont tag(QStringLiteral("Arial"));
    tag.setPixelSize(10);
    p.setFont(tag);
    p.setPen(colours::darkGrey);
    p.drawText(QRectF(86, 32, 132, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CO2 OEM evaluation"));
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A transparent fill lets whatever is behind the icon show through its rounded corners.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintProgramIcon(p, size);
        // The painter is ended before the pixmap is added, so the icon gets the finished pixels.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
