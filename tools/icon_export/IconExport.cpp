/*
 * Renders the program icon through paintProgramIcon into image, SVG and file forms. iconImage
 * paints one raster size, iconSvg paints the same drawing into an SVG buffer, and writeIconTheme
 * turns both into files in an icon theme folder. It writes each PNG size first and the scalable
 * SVG last, and each file goes through writeFile, which creates the folder and saves atomically.
 */
#include "icon_export/IconExport.h"

#include "ui/Artwork.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace iconexport {

QImage iconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so it is cleared to transparent before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintProgramIcon(painter, size);
    painter.end();
    return image;
}

QByteArray iconSvg()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(kSvgUnits, kSvgUnits));
    generator.setViewBox(QRect(0, 0, kSvgUnits, kSvgUnits));
    generator.setTitle(QStringLiteral("Talvo_to_pc"));
    generator.setDescription(QStringLiteral("The Talvo_to_pc program icon: one breath of a capnogram"));
    QPainter painter(&generator);
    // The icon has no text, but the generator writes the painter's font on
    // every group; a font with a pixel size keeps those attributes valid SVG.
    QFont font = painter.font();
    font.setFamily(QStringLiteral("sans-serif"));
    font.setPixelSize(16);
    painter.setFont(font);
    paintProgramIcon(painter, kSvgUnits);
    painter.end();
    return buffer.data();
}

namespace {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("cannot create the folder of %1").arg(path);
    // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves any
    // earlier icon in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

QString writeIconTheme(const QString& themeDir, const QString& name, const QList<int>& sizes)
{
    // Stops at the first failure; PNGs already written for earlier sizes stay on disk.
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!iconImage(size).save(&buffer, "PNG"))
            return QStringLiteral("cannot encode the %1 pixel icon as PNG").arg(size);
        // "%2" appears twice and one arg() fills both: themeDir "icons", size 48 and name "talvo"
        // give "icons/48x48/apps/talvo.png".
        const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(themeDir).arg(size).arg(name);
        if (QString error = writeFile(path, png); !error.isEmpty())
            return error;
    }
    return writeFile(QStringLiteral("%1/scalable/apps/%2.svg").arg(themeDir, name), iconSvg());
}

} // namespace iconexport
