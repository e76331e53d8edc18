// The icon files installed for the desktop are the window's own icon: the
// PNGs match programIcon() pixel for pixel, the SVG draws the same picture.

#include "icon_export/IconExport.h"

#include "ui/Artwork.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QImage equality also compares formats, so both sides are converted to one format first;
// premultiplying also makes every fully transparent pixel compare equal, whatever colour it held.
QImage premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// How many pixels differ by more than `tolerance` in some channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    // Walks a's size only, so b must be at least as large as a.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts once if any one of its four channels is off by more than the
            // tolerance: with tolerance 8, red 200 against 209 counts, 200 against 208 does not.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestIconExport : public QObject {
    Q_OBJECT

private slots:
    void pngIsTheWindowIcon_data();
    void pngIsTheWindowIcon();
    void writesTheTheme();
    void svgDrawsTheSamePicture();
    void reportsAFolderItCannotWrite();
};

void TestIconExport::pngIsTheWindowIcon_data()
{
    QTest::addColumn<int>("size");
    // Each row is named by its size, e.g. "16 px".
    for (int size : {16, 24, 32, 48, 64, 128})
        QTest::addRow("%d px", size) << size;
}

void TestIconExport::pngIsTheWindowIcon()
{
    QFETCH(int, size);
    const QImage window = premultiplied(programIcon().pixmap(size, size).toImage());
    // QIcon::pixmap may hand back a smaller image than asked for, so the size is checked before
    // the pixels.
    QCOMPARE(window.size(), QSize(size, size));
    QCOMPARE(premultiplied(iconexport::iconImage(size)), window);
}

void TestIconExport::writesTheTheme()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 22 and 256 are sizes the window-icon rows do not cover.
    const QList<int> sizes{16, 22, 256};
    // An empty string is writeIconTheme's success result.
    QCOMPARE(iconexport::writeIconTheme(dir.path(), QStringLiteral("app.id"), sizes), QString());

    for (int size : sizes) {
        // Each size lands under its own folder, e.g. 22 gives "22x22/apps/app.id.png".
        const QString path = dir.filePath(QStringLiteral("%1x%1/apps/app.id.png").arg(size));
        const QImage read(path, "PNG");
        QVERIFY2(!read.isNull(), qPrintable(path));
        QCOMPARE(premultiplied(read), premultiplied(iconexport::iconImage(size)));
    }
    QFile svg(dir.filePath(QStringLiteral("scalable/apps/app.id.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QCOMPARE(svg.readAll(), iconexport::iconSvg());
}

void TestIconExport::svgDrawsTheSamePicture()
{
    // Drawing at kSvgUnits pixels maps one viewBox unit to one pixel, as the viewBox check
    // confirms.
    const int size = iconexport::kSvgUnits;
    QSvgRenderer renderer(iconexport::iconSvg());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(0, 0, size, size));

    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined data, so it starts transparent for the SVG to draw over.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();

    // Antialiased edges may round a little differently; the picture may not.
    const int differing = differingPixels(drawn, iconexport::iconImage(size), 8);
    // Up to one row's worth of pixels, size in all, may differ past the tolerance.
    QVERIFY2(differing <= size, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0); // the rounded corner
}

void TestIconExport::reportsAFolderItCannotWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file stands where the theme folder should go, so nothing can be created beneath it.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString error = iconexport::writeIconTheme(blocker.fileName(), QStringLiteral("app.id"), {16});
    // The error must name the path it could not write.
    QVERIFY(error.contains(blocker.fileName()));
}

QTEST_MAIN(TestIconExport)
#include "test_icon_export.moc"
