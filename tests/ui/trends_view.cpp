// Opens the Trends window on a made-up run, for looking at it: the run's
// length in minutes, the span, and optionally a range to select and an image
// to write. Stays open until closed unless --quit.
//
//   trends_view --minutes 1440 --span everything --select 600:1200 --image day.png --quit

#include "analysis/ReadingHistory.h"
#include "tests/support/SyntheticRun.h"
#include "ui/TrendsWindow.h"
#include "ui/TrendPlotArea.h"

#include <QLabel>

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Defaults to one minute; a value that is not a number converts to 0 and feeds an empty run.
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("length of the run"), QStringLiteral("N"), "1"});
    parser.addOption({QStringLiteral("span"), QStringLiteral("1min, 10min, 1h or everything"), QStringLiteral("S"),
                      QStringLiteral("everything")});
    parser.addOption({QStringLiteral("select"), QStringLiteral("a range in seconds"), QStringLiteral("FROM:TO")});
    parser.addOption({QStringLiteral("image"), QStringLiteral("write the trends image"), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("quit"), QStringLiteral("end once drawn")});
    parser.process(app);

    ReadingHistory history;
    const qint64 minutes = parser.value(QStringLiteral("minutes")).toLongLong();
    // Minutes become milliseconds: 1440 minutes gives 86,400,000 ms of synthetic readings starting
    // at 0.
    SyntheticRun::feed(history, 0, minutes * 60'000);
    TrendsWindow window(history);
    const QString span = parser.value(QStringLiteral("span"));
    // Any span text other than the three listed, including misspellings, falls through to
    // Everything.
    window.setSpan(span == QLatin1String("1min")    ? TrendTimeView::Span::OneMinute
                   : span == QLatin1String("10min") ? TrendTimeView::Span::TenMinutes
                   : span == QLatin1String("1h")    ? TrendTimeView::Span::OneHour
                                                    : TrendTimeView::Span::Everything);
    window.follow();
    window.show();
    if (parser.isSet(QStringLiteral("select"))) {
        // Missing parts read as empty strings and so as 0; for example, "600:1200" selects 600,000
        // to 1,200,000 ms, while "600" alone selects 600,000 to 0.
        const QStringList ends = parser.value(QStringLiteral("select")).split(u':');
        window.selectRange(ends.value(0).toLongLong() * 1000, ends.value(1).toLongLong() * 1000);
    }
    // The half-second delay lets the window lay out and paint before the cursor text, image and
    // debug geometry are taken.
    QTimer::singleShot(500, &window, [&] {
        // Puts the cursor readout at the middle of the recorded history.
        window.cursorReadout()->setText(window.readoutAt(history.lastMs() / 2));
        if (parser.isSet(QStringLiteral("image"))) {
            const QString why = window.saveImage(parser.value(QStringLiteral("image")));
            // saveImage returns an empty string on success, otherwise the reason, which goes to
            // standard error.
            if (!why.isEmpty())
                QTextStream(stderr) << why << Qt::endl;
        }
        // Setting TRENDS_DEBUG prints the plot area's heights and each plot's outer and inner
        // vertical extent.
        if (qEnvironmentVariableIsSet("TRENDS_DEBUG")) {
            auto* p = window.plotArea();
            QTextStream(stderr) << "widget " << p->height() << " viewport " << p->viewport().height() << "\n";
            for (auto* r : p->plotRects()) QTextStream(stderr) << r->outerRect().top() << "-" << r->outerRect().bottom() << " inner " << r->rect().top() << "-" << r->rect().bottom() << "\n";
        }
        // Quitting comes last so the image and debug output are written first.
        if (parser.isSet(QStringLiteral("quit")))
            app.quit();
    });
    return app.exec();
}
