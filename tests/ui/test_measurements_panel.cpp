// The Measurements panel docked in the Trends window: a range selected on the
// plots is what Measure measures, the figures shown are the analysis's, the
// measurements made stay listed, and the settings used are remembered.

#include "analysis/HistoryInput.h"
#include "analysis/MeasurementText.h"
#include "analysis/ReadingHistory.h"
#include "analysis/WorkCheckpoint.h"
#include "app/MeasurementsControl.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// 0 and 38 mmHg in turn, 10 s each, a sharp 100 ms ramp at 50 Hz; etCO2
// every second at the level.
void fill(ReadingHistory& history)
{
    for (int i = 0; i < 40 * 50; ++i) {
        const int ms = i * 20;
        const double inCycle = std::fmod(ms / 1000.0, 20.0);
        const double up = std::clamp((inCycle - 10.0) / 0.1, 0.0, 1.0);
        const int tenths = int(std::lround(380 * up));
        history.waveform({tenths, ms});
        if (ms % 1000 == 0) {
            history.reading({Readout::Etco2, tenths, ms});
            history.reading({Readout::Pressure, 760, ms});
        }
    }
}

} // namespace

class TestMeasurementsPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void measuresTheSelectedRange();
    void resultsShowInANarrowPanel();
    void theMeasureButtonMeasuresBesideTheEventLoop();
    void theRangeIsCopiedBesideTheEventLoop();
    void aCancelledMeasurementListsNothing();
    void aCancelDuringTheCopyListsNothing();
    void theBackgroundIsPaintedAfterResizes();

private:
    QTemporaryDir settingsDir_;
};

void TestMeasurementsPanel::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    QCoreApplication::setOrganizationName(QStringLiteral("talvo-test"));
}

void TestMeasurementsPanel::measuresTheSelectedRange()
{
    ReadingHistory history;
    fill(history);
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    QVERIFY(window.findChild<QDockWidget*>(QStringLiteral("measurementsDock")));

    // The whole run: three steps (up at 10 s, down at 20, up at 30).
    panel->setKind(analysis::MeasurementKind::Steps);
    panel->measure();
    const int afterWhole = panel->table()->rowCount();
    QVERIFY2(afterWhole >= 3, qPrintable(QString::number(afterWhole)));
    QCOMPARE(panel->table()->item(0, 0)->text(), QStringLiteral("Step 1 (rise)"));

    // A range selected on the plots: accuracy over the high plateau.
    emit window.plotArea()->rangeSelected(12000, 19000);
    panel->setKind(analysis::MeasurementKind::Accuracy);
    analysis::MeasurementSettings s = panel->settings();
    s.reference = {38.0, analysis::GasReference::Unit::Mmhg};
    panel->setSettings(s);
    panel->measure();
    QCOMPARE(panel->table()->rowCount(), afterWhole + 1);
    const int row = afterWhole;
    // Times as the trends and their statistics write them, from the run's start.
    QCOMPARE(panel->table()->item(row, 1)->text(), QStringLiteral("0:00:12.000 to 0:00:19.000"));
    QCOMPARE(panel->rangeText(), QStringLiteral("Selected range: 0:00:12.000 to 0:00:19.000 (7.0 s)"));
    QCOMPARE(panel->table()->item(row, 5)->text(), QStringLiteral("pass"));
    QVERIFY(panel->table()->item(row, 2)->text().contains(QStringLiteral("etCO2 mean 38.00")));
    // The same record the report gets.
    QCOMPARE(analysis::measurementText(panel->log().records().back()).result, panel->table()->item(row, 2)->text());

    // The reference used is remembered.
    QSettings settings;
    QCOMPARE(analysis::loadMeasurementSettings(settings).reference.value, 38.0);
}

// The button's measurement: its progress and Cancel show meanwhile, the
// button waits, and the results are the same as a measurement made at once.
void TestMeasurementsPanel::theMeasureButtonMeasuresBesideTheEventLoop()
{
    ReadingHistory history;
    fill(history);
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    panel->setKind(analysis::MeasurementKind::Steps);
    panel->measure();
    const int atOnce = panel->table()->rowCount();
    const std::vector<analysis::MeasurementResult> first = panel->log().records();

    QSignalSpy measured(panel, &MeasurementsPanel::measured);
    auto* button = panel->findChild<QPushButton*>(QStringLiteral("measureButton"));
    auto* progress = panel->findChild<QProgressBar*>(QStringLiteral("measureProgress"));
    QVERIFY(button && progress);
    QVERIFY(!progress->isVisibleTo(panel));
    // Live data keep arriving meanwhile: the measurement is of the run as
    // it was at the click.
    QTimer live;
    std::int64_t liveMs = history.lastMs();
    connect(&live, &QTimer::timeout, this, [&] {
        for (int i = 0; i < 500; ++i) {
            liveMs += 20;
            history.waveform({(liveMs / 10'000) % 2 ? 380 : 0, liveMs});
            history.reading({Readout::Etco2, 380, liveMs});
        }
    });
    live.start(0);
    button->click();
    QVERIFY(panel->measuring());
    QVERIFY(progress->isVisibleTo(panel));
    QVERIFY(!button->isEnabled());
    panel->startMeasure(); // nothing while one is made
    QVERIFY(measured.wait(20'000));
    QTRY_VERIFY(!panel->measuring());
    live.stop();
    QCOMPARE(measured.count(), 1);
    QVERIFY(!progress->isVisibleTo(panel));
    QVERIFY(button->isEnabled());
    QCOMPARE(panel->table()->rowCount(), 2 * atOnce);
    for (std::size_t i = 0; i < first.size(); ++i)
        QCOMPARE(analysis::measurementText(panel->log().records()[first.size() + i]).result,
                 analysis::measurementText(first[i]).result);
}

// The range's data are copied on the measurement's thread: a copy that can
// only end once the window's event loop has turned ends, and the results
// are listed.
void TestMeasurementsPanel::theRangeIsCopiedBesideTheEventLoop()
{
    ReadingHistory history;
    fill(history);
    QSemaphore turned;
    std::atomic<bool> sawTurn = false;
    std::atomic<QThread*> copiedOn = nullptr;
    MeasurementsPanel panel([&](std::int64_t fromMs, std::int64_t toMs) -> MeasurementsPanel::DataCopy {
        return [&, fromMs, toMs] {
            copiedOn = QThread::currentThread();
            sawTurn = turned.tryAcquire(1, 20'000);
            return MeasurementsPanel::Data{analysis::runInputFromHistory(history, fromMs, toMs)};
        };
    });
    panel.setKind(analysis::MeasurementKind::Steps);
    QSignalSpy measured(&panel, &MeasurementsPanel::measured);
    QTimer turns;
    connect(&turns, &QTimer::timeout, this, [&] { turned.release(); });
    turns.start(0);
    panel.startMeasure();
    QVERIFY(measured.wait(30'000));
    turns.stop();
    QTRY_VERIFY(!panel.measuring());
    QVERIFY(sawTurn.load());
    QVERIFY(copiedOn.load() != QThread::currentThread());
    QVERIFY(panel.table()->rowCount() >= 3);
}

void TestMeasurementsPanel::aCancelledMeasurementListsNothing()
{
    ReadingHistory history;
    fill(history);
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    panel->setKind(analysis::MeasurementKind::Steps);
    QSignalSpy measured(panel, &MeasurementsPanel::measured);
    panel->startMeasure();
    QVERIFY(panel->measuring());
    panel->findChild<QPushButton*>(QStringLiteral("measureCancel"))->click();
    QVERIFY(!panel->findChild<QProgressBar*>(QStringLiteral("measureProgress"))->isVisibleTo(panel));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->measuring(), 20'000);
    QVERIFY(panel->findChild<QPushButton*>(QStringLiteral("measureButton"))->isEnabled());
    QCOMPARE(measured.count(), 0);
    QCOMPARE(panel->table()->rowCount(), 0);
    QVERIFY(panel->log().records().empty());
}

// Cancel pressed while the range is being copied: the copy stops at its
// next checkpoint and nothing is listed.
void TestMeasurementsPanel::aCancelDuringTheCopyListsNothing()
{
    ReadingHistory history;
    fill(history);
    QSemaphore copying;
    QSemaphore cancelPressed;
    std::atomic<bool> copied = false;
    MeasurementsPanel panel([&](std::int64_t fromMs, std::int64_t toMs) -> MeasurementsPanel::DataCopy {
        return [&, fromMs, toMs] {
            copying.release();
            cancelPressed.tryAcquire(1, 20'000);
            MeasurementsPanel::Data data{analysis::runInputFromHistory(history, fromMs, toMs)};
            copied = true;
            return data;
        };
    });
    QSignalSpy measured(&panel, &MeasurementsPanel::measured);
    panel.startMeasure();
    QVERIFY(copying.tryAcquire(1, 20'000));
    panel.findChild<QPushButton*>(QStringLiteral("measureCancel"))->click();
    cancelPressed.release();
    QTRY_VERIFY_WITH_TIMEOUT(!panel.measuring(), 20'000);
    QVERIFY(!copied.load());
    QCOMPARE(measured.count(), 0);
    QCOMPARE(panel.table()->rowCount(), 0);
    QVERIFY(panel.log().records().empty());
}

// However narrow the panel, each result and its verdict show without
// scrolling sideways; the whole record is in the row's tooltip and below the
// table; tolerances are written with "±".
void TestMeasurementsPanel::resultsShowInANarrowPanel()
{
    ReadingHistory history;
    fill(history);
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resizeDocks({window.findChild<QDockWidget*>(QStringLiteral("measurementsDock"))}, {260}, Qt::Horizontal);
    emit window.plotArea()->rangeSelected(12000, 19000);
    panel->setKind(analysis::MeasurementKind::Accuracy);
    analysis::MeasurementSettings s = panel->settings();
    s.reference = {38.0, analysis::GasReference::Unit::Mmhg};
    panel->setSettings(s);
    panel->measure();
    QCoreApplication::processEvents();

    QTableWidget* table = panel->table();
    QHeaderView* header = table->horizontalHeader();
    const int viewport = table->viewport()->width();
    for (const int column : {MeasurementsPanel::What, MeasurementsPanel::Result, MeasurementsPanel::Verdict}) {
        QVERIFY(!table->isColumnHidden(column));
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        QVERIFY2(header->sectionViewportPosition(column) >= 0 && right <= viewport,
                 qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(right).arg(viewport)));
    }
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    // The wrapped result has the height it needs.
    const int row = table->rowCount() - 1;
    const QRect cell = table->visualItemRect(table->item(row, MeasurementsPanel::Result));
    const QRect needed = table->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 10'000), Qt::TextWordWrap,
                                                           table->item(row, MeasurementsPanel::Result)->text());
    QVERIFY2(cell.height() >= needed.height(),
             qPrintable(QStringLiteral("%1 px for %2 px of text").arg(cell.height()).arg(needed.height())));

    const analysis::MeasurementText m = analysis::measurementText(panel->log().records().back());
    QVERIFY2(m.tolerance.contains(QChar(0x00B1)) && !m.tolerance.contains(QStringLiteral("+-")), qPrintable(m.tolerance));
    const QString tip = table->item(row, MeasurementsPanel::Verdict)->toolTip();
    QVERIFY2(tip.contains(m.result.toHtmlEscaped()) && tip.contains(m.tolerance.toHtmlEscaped()), qPrintable(tip));
    QCOMPARE(panel->details()->text(), tip);
    QVERIFY(panel->autoFillBackground());
}

// The window resized, larger and smaller, and the panel's dock made wider
// and narrower: each time the panel, as painted, has its own background in
// its margins (not black, not the plots' pixels) and its labels show.
void TestMeasurementsPanel::theBackgroundIsPaintedAfterResizes()
{
    ReadingHistory history;
    fill(history);
    TrendsWindow window(history);
    MeasurementsPanel* panel = attachMeasurementsPanel(window, history, {[] { return ReportContent(); }, QString()});
    auto* dock = window.findChild<QDockWidget*>(QStringLiteral("measurementsDock"));
    QVERIFY(dock);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QColor background = panel->palette().color(QPalette::Window);
    const struct {
        int width, height, dock;
    } steps[] = {{900, 700, 260}, {1400, 900, 420}, {700, 500, 200}, {1200, 820, 300}, {1024, 740, 500}, {800, 600, 220}};
    for (const auto& step : steps) {
        window.resize(step.width, step.height);
        window.resizeDocks({dock}, {step.dock}, Qt::Horizontal);
        QCoreApplication::processEvents();
        // Drawn over black as the window's back buffer may hold it, and
        // without asking for the background: only a panel that paints its own
        // background every time covers what the plots left there.
        QImage image(panel->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString where = QStringLiteral("%1 x %2, panel %3 px wide").arg(step.width).arg(step.height).arg(panel->width());
        // The layout's left margin, all the way down.
        for (int y = 0; y < image.height(); y += 7)
            QVERIFY2(QColor(image.pixel(1, y)) == background, qPrintable(where + QStringLiteral(" at y %1").arg(y)));
        QVERIFY2(panel->findChild<QPushButton*>(QStringLiteral("measureButton"))->isVisible(), qPrintable(where));
    }
}

QTEST_MAIN(TestMeasurementsPanel)
#include "test_measurements_panel.moc"
