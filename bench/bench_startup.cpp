// Start-up: from the moment the script started this process to the main
// window shown on screen, with the same steps as the program's main(): the
// application object, the window, its load sequence (which probes the eight
// ports, TALVO_COM1..8, and opens the first that answers) and show().
//
// Usage: talvo_bench_startup --since NANOSECONDS
//   NANOSECONDS is CLOCK_REALTIME when the script launched us (date +%s%N).
// Prints, in milliseconds, the time to each step and to the first expose of
// the window and the end of the first paint that follows it.

#include "app/ImageTransfer.h"
#include "app/PortMapFromEnvironment.h"
#include "bench/BenchReport.h"
#include "link/QtSerialBackend.h"
#include "tests/support/BoardFixture.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace {

long long since = 0;

double msSinceLaunch()
{
    return static_cast<double>(benchreport::realtimeNanoseconds() - since) / 1e6;
}

// Notes the first paint of the main window and ends the program once the
// frame it belongs to has gone to the screen.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && exposedMs_ < 0)
            exposedMs_ = msSinceLaunch();
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Runs after this pass of painting and flushing has finished.
            QTimer::singleShot(0, this, [this] {
                benchreport::result("start-up", "to window exposed", exposedMs_, "ms");
                benchreport::result("start-up", "to first frame painted", msSinceLaunch(), "ms");
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    double exposedMs_ = -1;
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--since") == 0)
            since = std::atoll(argv[i + 1]);
    }
    if (since == 0)
        since = benchreport::realtimeNanoseconds();

    chooseImageTransfer(); // as the program does
    QApplication app(argc, argv);
    const double appMs = msSinceLaunch();
    FirstFrame first;
    Board board(std::make_unique<QtSerialBackend>(), portMapFromEnvironment());
    Form1& window = *board.window;
    window.installEventFilter(&first);
    const double builtMs = msSinceLaunch();
    window.Load();
    const double loadedMs = msSinceLaunch();
    window.show();
    benchreport::result("start-up", "to application object", appMs, "ms");
    benchreport::result("start-up", "to window built", builtMs, "ms");
    benchreport::result("start-up", "to ports probed and opened", loadedMs, "ms");
    if (QWindow* handle = window.windowHandle())
        handle->installEventFilter(&first);
    const int status = app.exec();
    window.Shutdown();
    return status;
}
