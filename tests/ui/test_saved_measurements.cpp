// Where the measurements of a review and of the live session go: a review's
// panel keeps its measurements and notes in the capture's record as they
// change and shows them when the capture is reviewed again, and a record it
// cannot read is never written over; File > Save Report… is in the Trends
// windows and the main window, and the live session's report names the
// port, the device and the recording being made.

#include "app/CaptureReportContent.h"
#include "app/CaptureRun.h"
#include "app/CaptureTrends.h"
#include "app/MeasurementsControl.h"
#include "app/RecordingControl.h"
#include "app/ReportCommands.h"
#include "app/TrendsControl.h"
#include "protocol/WireEncoder.h"
#include "record/CaptureRecordFile.h"
#include "record/Recorder.h"
#include "tests/record/BoardStreams.h"
#include "tests/record/CaptureBytes.h"
#include "tests/support/BoardFixture.h"
#include "ui/MeasurementsPanel.h"
#include "ui/QualificationDialog.h"
#include "ui/RecordingMenu.h"
#include "ui/TrendsWindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ten seconds of the board's waveform (0 then 38 mmHg, a step at 5 s) with
// etCO2 every second, and a marker just before the step.
QString gasStepCapture(const QString& folder)
{
    CaptureBytes c;
    wire::Encoder encoder;
    encoder.forgetDecoderState();
    for (int ms = 0; ms < 10000; ms += 20) {
        if (ms == 4900)
            c.add(capture::Direction::Marker, ms, QByteArray("5 % CO2 on"));
        wire::Bytes sample;
        encoder.encodeValue(wire::Waveform, ms < 5000 ? 0 : 380, sample);
        if (ms % 1000 == 0)
            encoder.encodeValue(wire::Etco2, ms < 5000 ? 0 : 380, sample);
        c.in(ms, QByteArray(reinterpret_cast<const char*>(sample.data()), qsizetype(sample.size())));
    }
    const QString path = folder + QStringLiteral("/gas.tcap");
    return writeFile(path, c.bytes) ? path : QString();
}

// pdftotext's text of `pdf`.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

MeasurementsPanel* panelOf(TrendsWindow* window)
{
    return window ? window->findChild<MeasurementsPanel*>() : nullptr;
}

} // namespace

class TestSavedMeasurements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reviewKeepsItsMeasurementsBesideTheCapture();
    void unreadableRecordIsNotWrittenOver();
    void twoReviewsKeepEachOthersMeasurements();
    void windowAndCommandLineReportAlike();
    void qualificationEnteredInTheWindowIsReported();
    void liveReportNamesPortDeviceAndRecording();
};

void TestSavedMeasurements::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestSavedMeasurements::init()
{
    QSettings().clear();
}

void TestSavedMeasurements::reviewKeepsItsMeasurementsBesideTheCapture()
{
    QTemporaryDir dir;
    const QString capture = gasStepCapture(dir.path());
    QVERIFY(!capture.isEmpty());
    const QByteArray captureBefore = contentOf(capture);
    QStringList results;
    {
        CaptureTrends review;
        QCOMPARE(review.open(capture), QString());
        review.show();
        MeasurementsPanel* panel = panelOf(review.window());
        QVERIFY(panel);
        QVERIFY(review.window()->findChild<QAction*>(QStringLiteral("trendsSaveReport")));
        panel->setKind(analysis::MeasurementKind::Steps);
        panel->measure();
        QVERIFY(panel->table()->rowCount() >= 1);
        for (int row = 0; row < panel->table()->rowCount(); ++row)
            results << panel->table()->item(row, 2)->text();
        // Typed, not set: what the operator does.
        auto* notes = panel->findChild<QPlainTextEdit*>();
        QVERIFY(notes);
        notes->insertPlainText(QStringLiteral("Bottle 4711"));
        QVERIFY(review.window()->statusBar()->currentMessage().startsWith(QStringLiteral("Measurements saved")));

        // The report of the review: what the capture says of itself, the
        // review's markers, the panel's measurements.
        const CaptureReport report = captureReport(capture, QStringLiteral("test"));
        QCOMPARE(report.error, QString());
        const ReportContent& base = report.content;
        QCOMPARE(base.captureName, QStringLiteral("gas.tcap"));
        QCOMPARE(base.sha256.toLatin1(), QCryptographicHash::hash(captureBefore, QCryptographicHash::Sha256).toHex());
        QCOMPARE(base.markers.size(), std::size_t(1));
        QCOMPARE(base.markers.front().text, QStringLiteral("5 % CO2 on"));
    }
    QCOMPARE(contentOf(capture), captureBefore);

    const CaptureRecordRead saved = readCaptureRecord(capture);
    QCOMPARE(saved.error, QString());
    QVERIFY(saved.record);
    QCOMPARE(saved.record->notes, QStringLiteral("Bottle 4711"));
    QCOMPARE(int(saved.record->measurements.size()), results.size());

    // Reviewed again: the same list and notes, and more measurements add to them.
    CaptureTrends again;
    QCOMPARE(again.open(capture), QString());
    again.show();
    MeasurementsPanel* panel = panelOf(again.window());
    QVERIFY(panel);
    QCOMPARE(panel->notes(), QStringLiteral("Bottle 4711"));
    QCOMPARE(panel->table()->rowCount(), results.size());
    for (int row = 0; row < results.size(); ++row)
        QCOMPARE(panel->table()->item(row, 2)->text(), results[row]);
    panel->setKind(analysis::MeasurementKind::Drift);
    panel->measure();
    QVERIFY(int(readCaptureRecord(capture).record->measurements.size()) > results.size());
}

void TestSavedMeasurements::unreadableRecordIsNotWrittenOver()
{
    QTemporaryDir dir;
    const QString capture = gasStepCapture(dir.path());
    QVERIFY(!capture.isEmpty());
    const QByteArray damaged("{\"notes\": \"half a fi");
    QVERIFY(writeFile(recordPathFor(capture), damaged));

    CaptureTrends review;
    QCOMPARE(review.open(capture), QString());
    review.show();
    MeasurementsPanel* panel = panelOf(review.window());
    QVERIFY(panel);
    QVERIFY(review.window()->statusBar()->currentMessage().contains(QStringLiteral("not read")));
    panel->measure();
    panel->findChild<QPlainTextEdit*>()->insertPlainText(QStringLiteral("x"));
    QCOMPARE(contentOf(recordPathFor(capture)), damaged);

    // --report says so rather than writing a report without them.
    QCOMPARE(captureReport(capture, QStringLiteral("test")).error.isEmpty(), false);
}

void TestSavedMeasurements::twoReviewsKeepEachOthersMeasurements()
{
    QTemporaryDir dir;
    const QString capture = gasStepCapture(dir.path());
    QVERIFY(!capture.isEmpty());
    CaptureTrends first;
    CaptureTrends second;
    QCOMPARE(first.open(capture), QString());
    QCOMPARE(second.open(capture), QString());
    first.show();
    second.show();
    MeasurementsPanel* firstPanel = panelOf(first.window());
    MeasurementsPanel* secondPanel = panelOf(second.window());
    QVERIFY(firstPanel && secondPanel);
    firstPanel->setKind(analysis::MeasurementKind::Accuracy);
    firstPanel->measure();
    secondPanel->setKind(analysis::MeasurementKind::Drift);
    secondPanel->measure();
    // The second window lists the first one's measurement with its own.
    QCOMPARE(secondPanel->table()->rowCount(), 2);
    QCOMPARE(secondPanel->table()->item(0, 0)->text(), QStringLiteral("Accuracy"));

    const CaptureRecordRead saved = readCaptureRecord(capture);
    QVERIFY(saved.record);
    QCOMPARE(saved.record->measurements.size(), std::size_t(2));
    QVERIFY(saved.record->measurements[0].result.kind == analysis::ResultKind::Accuracy);
    QVERIFY(saved.record->measurements[1].result.kind == analysis::ResultKind::Drift);
}

void TestSavedMeasurements::windowAndCommandLineReportAlike()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the reports back");
    QTemporaryDir dir;
    const QString capture = gasStepCapture(dir.path());
    QVERIFY(!capture.isEmpty());
    CaptureTrends review;
    QCOMPARE(review.open(capture), QString());
    review.show();
    MeasurementsPanel* panel = panelOf(review.window());
    QVERIFY(panel);
    // A marker added in review, a measurement and notes.
    QCOMPARE(review.addMarker(QStringLiteral("gas off"), 8000), QString());
    panel->setKind(analysis::MeasurementKind::Accuracy);
    panel->measure();
    panel->findChild<QPlainTextEdit*>()->insertPlainText(QStringLiteral("Bottle 4711"));
    QCOMPARE(review.setBoardIdentity({QStringLiteral("SN 0042"), QStringLiteral("2.31"), QStringLiteral("rev C")}),
             QString());

    const QString fromWindow = dir.filePath(QStringLiteral("window.pdf"));
    QCOMPARE(saveSubjectReport(*panel, {{}, capture}, fromWindow), QString());
    const QString fromCommandLine = dir.filePath(QStringLiteral("command-line.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(capture, fromCommandLine, err), 0);

    // Equal but for the moment each was written.
    const auto written = [](QString text) {
        return text.replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z")),
                            QStringLiteral("(now)"));
    };
    const QString text = pdfText(fromWindow);
    QCOMPARE(written(pdfText(fromCommandLine)), written(text));
    for (const QString& expected : {QStringLiteral("gas off"), QStringLiteral("5 % CO2 on"), QStringLiteral("Accuracy"),
                                    QStringLiteral("Bottle 4711"), QStringLiteral("SN 0042"), QStringLiteral("rev C")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // The measurements are the record's, not the automatic ones.
    QVERIFY(!text.contains(QStringLiteral("Step 1")));
}

// Qualification… in the review: the operator, the reference gas and the
// step response's limits go into the capture's record and onto the report,
// from the window and from --report alike, with the steps judged by the
// limits.
void TestSavedMeasurements::qualificationEnteredInTheWindowIsReported()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the reports back");
    QTemporaryDir dir;
    const QString capture = gasStepCapture(dir.path());
    QVERIFY(!capture.isEmpty());
    CaptureTrends review;
    QCOMPARE(review.open(capture), QString());
    review.show();
    MeasurementsPanel* panel = panelOf(review.window());
    QVERIFY(panel);
    panel->setKind(analysis::MeasurementKind::Steps);
    panel->measure();

    // Typed into the dialog as the operator would.
    QAction* action = review.window()->findChild<QAction*>(QStringLiteral("reviewQualification"));
    QVERIFY(action);
    bool filled = false;
    QTimer::singleShot(0, this, [&filled] {
        auto* dialog = qobject_cast<QualificationDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto type = [dialog](const char* name, const QString& text) {
            if (auto* field = dialog->findChild<QLineEdit*>(QLatin1String(name)))
                QTest::keyClicks(field, text);
        };
        type("serialNumber", QStringLiteral("SN 0042"));
        type("operatorName", QStringLiteral("B. Tester"));
        type("gasConcentration", QStringLiteral("5.00 % CO2 in N2"));
        type("gasCertificate", QStringLiteral("Cert 4711-B"));
        if (auto* delay = dialog->findChild<QSpinBox*>(QStringLiteral("maxDelayMs")))
            delay->setValue(50); // the marker is 100 ms before the step
        if (auto* rise = dialog->findChild<QSpinBox*>(QStringLiteral("maxRiseMs")))
            rise->setValue(2000);
        filled = true;
        dialog->accept();
    });
    action->trigger();
    QVERIFY(filled);
    QVERIFY2(review.window()->statusBar()->currentMessage().startsWith(QStringLiteral("Qualification saved")),
             qPrintable(review.window()->statusBar()->currentMessage()));
    const CaptureRecord record = readCaptureRecord(capture).record.value();
    QCOMPARE(record.operatorName, QStringLiteral("B. Tester"));
    QCOMPARE(record.referenceGas.certificate, QStringLiteral("Cert 4711-B"));
    QCOMPARE(record.stepTolerance.maxDelayS, std::optional<double>(0.05));
    QVERIFY(!record.stepTolerance.maxFallS.has_value());
    QVERIFY(!record.measurements.empty());

    const QString fromWindow = dir.filePath(QStringLiteral("window.pdf"));
    QCOMPARE(saveSubjectReport(*panel, {{}, capture}, fromWindow), QString());
    const QString fromCommandLine = dir.filePath(QStringLiteral("command-line.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(capture, fromCommandLine, err), 0);
    for (const QString& pdf : {fromWindow, fromCommandLine}) {
        // Words as they follow each other, a table cell's lines joined.
        const QString text = pdfText(pdf).simplified();
        for (const QString& expected :
             {QStringLiteral("B. Tester"), QStringLiteral("5.00 % CO2 in N2"), QStringLiteral("Cert 4711-B"),
              QStringLiteral("SN 0042"), QStringLiteral("delay \u2264 50 ms"),
              QStringLiteral("Overall verdict: FAIL")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in:\n") + text));
        QVERIFY2(!text.contains(QStringLiteral("Operator not entered")), qPrintable(text));
    }
}

void TestSavedMeasurements::liveReportNamesPortDeviceAndRecording()
{
    QTemporaryDir dir;
    FakeBoard board;
    board.window->Load();
    TrendsControl& trends = *board.trends;
    QVERIFY(board.window->findChild<QAction*>(QStringLiteral("menSaveReport")));
    const QString base = dir.filePath(QStringLiteral("live"));
    QCOMPARE(board.session->recording().startRecording(base), QString());
    board.fake->receive(variedBoardStream(2000));
    trends.addMarker(QStringLiteral("flow 150"));

    // Entered for the recording (as a procedure's identity step does):
    // reported as the capture's own report will.
    const CaptureRecordChange entered
        = changeCaptureRecord(Recorder::capturePath(base), [](CaptureRecord& record) {
              record.board.serialNumber = QStringLiteral("SN 0042");
              record.operatorName = QStringLiteral("B. Tester");
              record.referenceGas.concentration = QStringLiteral("5.00 % CO2 in N2");
              record.stepTolerance.maxRiseS = 0.3;
          });
    QCOMPARE(entered.error, QString());

    const ReportContent content = trends.liveReportBase();
    QCOMPARE(content.board.serialNumber, QStringLiteral("SN 0042"));
    QCOMPARE(content.operatorName, QStringLiteral("B. Tester"));
    QCOMPARE(content.conditions.referenceGas, QStringLiteral("5.00 % CO2 in N2"));
    QCOMPARE(content.stepTolerance.maxRiseS, std::optional<double>(0.3));
    QCOMPARE(content.port, QStringLiteral("COM1"));
    QCOMPARE(content.device, board.port().deviceName());
    QCOMPARE(content.captureName, QStringLiteral("live.tcap"));
    QVERIFY(content.start.isValid() && content.end.isValid() && content.start <= content.end);
    QCOMPARE(content.markers.size(), std::size_t(1));
    QVERIFY(!content.waveform.t.empty());
    // The recording as far as it goes, finished to the file first: its
    // SHA-256 is the file's as it stands, and the report says so.
    const QByteArray recorded = contentOf(Recorder::capturePath(base));
    QCOMPARE(content.sha256,
             QString::fromLatin1(QCryptographicHash::hash(recorded, QCryptographicHash::Sha256).toHex()));
    QVERIFY2(content.sha256Note.contains(QStringLiteral("first %1 bytes").arg(recorded.size())),
             qPrintable(content.sha256Note));

    // File > Save Report… of the main window, with the window never opened.
    const QString pdf = dir.filePath(QStringLiteral("live.pdf"));
    emit board.window->recordingMenu()->saveReportRequested(pdf);
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(board.window->fileMessageLabel()->text().startsWith(QStringLiteral("Report saved")));
    QVERIFY(trends.window());
    QVERIFY(trends.window()->findChild<QAction*>(QStringLiteral("trendsSaveReport")));
    board.session->recording().stopRecording();

    // The marker's time in the report is its time in the capture.
    CaptureRun run;
    QCOMPARE(readCaptureRun(Recorder::capturePath(base), run), QString());
    QCOMPARE(run.markers.size(), std::size_t(1));
    QCOMPARE(qRound64((content.markers[0].atS - content.clockOffsetS) * 1000), qRound64(run.markers[0].atS * 1000));
    QCOMPARE(content.clockOrigin, QStringLiteral("the capture's start"));

    // Not recording: the report says the session was not recorded.
    QCOMPARE(trends.liveReportBase().captureName, QStringLiteral("(this session, not recorded)"));
}

QTEST_MAIN(TestSavedMeasurements)
#include "test_saved_measurements.moc"
