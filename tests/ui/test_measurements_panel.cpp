// The Measurements panel docked in the Trends window: a range selected on the
// plots is what Measure measures, the figures shown are the analysis's, the
// measurements made stay listed, and the settings used are remembered.

#include "analysis/MeasurementText.h"
#include "analysis/ReadingHistory.h"
#include "app/MeasurementsControl.h"
#include "ui/MeasurementsPanel.h"
#include "ui/TrendPlotArea.h"
#include "ui/TrendsWindow.h"

#include <QDockWidget>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    QCOMPARE(panel->table()->item(row, 1)->text(), QStringLiteral("12.00 s to 19.00 s"));
    QCOMPARE(panel->table()->item(row, 5)->text(), QStringLiteral("pass"));
    QVERIFY(panel->table()->item(row, 2)->text().contains(QStringLiteral("etCO2 mean 38.00")));
    // The same record the report gets.
    QCOMPARE(analysis::measurementText(panel->log().records().back()).result, panel->table()->item(row, 2)->text());

    // The reference used is remembered.
    QSettings settings;
    QCOMPARE(analysis::loadMeasurementSettings(settings).reference.value, 38.0);
}

QTEST_MAIN(TestMeasurementsPanel)
#include "test_measurements_panel.moc"
