// Writes the program's icon files at build time:
//   talvo_icon_export THEME_DIR NAME SIZE...
// makes THEME_DIR/SIZExSIZE/apps/NAME.png for each SIZE and
// THEME_DIR/scalable/apps/NAME.svg.

#include "icon_export/IconExport.h"

#include <QList>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Needs at least one SIZE after THEME_DIR and NAME; usage errors exit 2, and write failures
    // exit 1.
    if (argc < 4) {
        std::fprintf(stderr, "usage: talvo_icon_export THEME_DIR NAME SIZE...\n");
        return 2;
    }
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // Text that is not an integer, such as "48px", sets ok to false; 0 and 2048 fail the
        // 1..1024 range.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "talvo_icon_export: '%s' is not an icon size in pixels (1..1024)\n", argv[i]);
            return 2;
        }
        sizes.append(size);
    }
    const QString error
        = iconexport::writeIconTheme(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), sizes);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "talvo_icon_export: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
