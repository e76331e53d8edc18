#pragma once

#include <QFont>

// The windows ask for Arial; on Linux fontconfig maps it to a metric-compatible face.
inline QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
