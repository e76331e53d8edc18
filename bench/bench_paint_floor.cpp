// What the platform itself charges for live values on this machine, to read
// the program's own figures against: a bare window that repaints a strip as
// narrow as one waveform sample's, 50 times a second on a timer (no port, no
// decoding), and the same timer with no repaint at all. Reports CPU of one
// core (user + system, /proc/self/stat) over --seconds.
//
// Usage: talvo_bench_paint_floor [--seconds S] [--group TEXT]   (run it on
// the same display and platform, and with the same QT_XCB_NO_MITSHM, as the
// program's figures it is compared with)

#include "bench/BenchReport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kSamplesPerSecond = 50;

// Fills the damaged part of itself in a colour that changes every paint.
class Strip : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), (++paints_ % 2) ? Qt::black : Qt::white);
    }

private:
    int paints_ = 0;
};

double cpuPercent(Strip& window, bool repaint, int seconds)
{
    int x = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        x = (x + 1) % (window.width() - 4);
        if (repaint)
            window.update(x, 10, 4, window.height() - 20);
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double cpu0 = benchreport::procStatCpuSeconds();
    const double wall0 = benchreport::wallSeconds();
    tick.start(1000 / kSamplesPerSecond);
    loop.exec();
    return 100.0 * (benchreport::procStatCpuSeconds() - cpu0) / (benchreport::wallSeconds() - wall0);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"seconds", "Length of each measurement.", "S", "20"});
    options.addOption({"group", "Group name for the results.", "TEXT", "platform floor (bare window, Xvfb)"});
    options.process(app);
    const int seconds = std::max(1, options.value("seconds").toInt());

    Strip window;
    window.resize(627, 494); // the main window's size
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const QString group = options.value("group");
    benchreport::result(group, QStringLiteral("50 Hz timer, repaint 4 px strip"), cpuPercent(window, true, seconds),
                        "%");
    benchreport::result(group, QStringLiteral("50 Hz timer, no repaint"), cpuPercent(window, false, seconds), "%");
    return 0;
}
