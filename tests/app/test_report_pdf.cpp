// --report on a capture of the simulator's gas bench: the PDF, read back
// with pdftotext, holds what the report is about and the same figures the
// measurements give; the measurements kept beside the capture (also by an
// earlier version) win over the automatic ones; an existing OUT is never
// replaced.

#include "analysis/MeasurementText.h"
#include "analysis/ResultConversion.h"
#include "app/CaptureRun.h"
#include "app/ReportCommands.h"
#include "record/CaptureRecordFile.h"
#include "tests/app/GasCapture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// pdftotext's text of `pdf`, lines joined by spaces so wrapped lines match.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void automaticResults();
    void savedReviewWins();
    void reviewWithNotesOnly();
    void unreadableReviewIsAnError();
    void neverReplaces();
    void theProgramWithoutADisplay();

private:
    QString capture(const QString& name);
    QTemporaryDir dir_;
};

void TestReportPdf::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the report back");
}

QString TestReportPdf::capture(const QString& name)
{
    gascapture::Bench bench;
    bench.markers = {{9500, QStringLiteral("gas on")}};
    const QString path = dir_.filePath(name);
    if (!QFileInfo::exists(path))
        gascapture::write(path, gascapture::make(bench));
    return path;
}

void TestReportPdf::automaticResults()
{
    const QString cap = capture(QStringLiteral("auto.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("auto.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));

    const QString text = pdfText(pdf);
    QFile f(cap);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    for (const QString& expected :
         {QStringLiteral("auto.cap"), sha, QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"),
          QStringLiteral("gas on"), QStringLiteral("2025-12-06T05:46:40")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected));
    }
    // The same figures the automatic measurements give, each of them.
    CaptureRun run;
    QVERIFY(readCaptureRun(cap, run).isEmpty());
    const auto measurements = analysis::automaticMeasurements(analysis::analyseRun(run.input).whole);
    QVERIFY(measurements.size() >= 4); // three steps and the drifts at least
    for (const analysis::MeasurementResult& result : measurements) {
        const analysis::MeasurementText m = analysis::measurementText(result);
        QVERIFY2(text.contains(m.what), qPrintable(m.what));
        QVERIFY2(text.contains(m.result.simplified()), qPrintable(m.result));
    }
    QVERIFY(text.contains(QStringLiteral("as exact as the hand")));
}

void TestReportPdf::savedReviewWins()
{
    const QString cap = capture(QStringLiteral("reviewed.cap"));
    // As an earlier version kept a review: measurements as text.
    const QJsonObject m{{"what", "Accuracy"},
                        {"from", 12.5},
                        {"to", 19.5},
                        {"result", "etCO2 mean 38.07 mmHg, difference 0.07 mmHg"},
                        {"reference", "5 % = 38.00 mmHg"},
                        {"tolerance", "+-3.90 mmHg"},
                        {"pass", true},
                        {"note", ""}};
    QJsonObject review;
    review[QLatin1String("notes")] = QStringLiteral("Bottle 4711, flow 200 ml/min");
    review[QLatin1String("measurements")] = QJsonArray{m};
    QFile f(earlierReviewPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(review).toJson());
    f.close();

    const QString pdf = dir_.filePath(QStringLiteral("reviewed.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    const QString text = pdfText(pdf);
    for (const QString& expected : {m["result"].toString(), m["reference"].toString(), m["tolerance"].toString(),
                                    QStringLiteral("12.50 s to 19.50 s"),
                                    QStringLiteral("Verdict: pass"), QStringLiteral("Bottle 4711")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
    }
    QVERIFY(!text.contains(QStringLiteral("Step 1")));
}

void TestReportPdf::reviewWithNotesOnly()
{
    // Notes typed in a review without measuring: the automatic results, with the notes.
    const QString cap = capture(QStringLiteral("notes.cap"));
    QFile f(earlierReviewPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"notes": "Sensor warmed 30 min", "measurements": []})");
    f.close();
    const QString pdf = dir_.filePath(QStringLiteral("notes.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Sensor warmed 30 min")));
    QVERIFY(text.contains(QStringLiteral("Step 1")));
}

void TestReportPdf::unreadableReviewIsAnError()
{
    // A review that cannot be read is said, not silently replaced by the automatic results.
    const QString cap = capture(QStringLiteral("broken.cap"));
    QFile f(earlierReviewPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"measurements\": [");
    f.close();
    const QString pdf = dir_.filePath(QStringLiteral("broken.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 1);
    QVERIFY2(errText.contains(QStringLiteral("record")), qPrintable(errText));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReportPdf::neverReplaces()
{
    const QString cap = capture(QStringLiteral("again.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("taken.pdf"));
    QVERIFY(gascapture::write(pdf, "mine"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 1);
    QCOMPARE(errText.count(QLatin1Char('\n')), 1);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));
}

// The real program: --analyze and --report answer with no display at all.
void TestReportPdf::theProgramWithoutADisplay()
{
    const QString cap = capture(QStringLiteral("process.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("process.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--analyze"), cap}, QStringList{QStringLiteral("--report"), cap, pdf}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALVO_TO_PC_PATH), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        if (args[0] == QLatin1String("--analyze"))
            QVERIFY(p.readAllStandardOutput().contains("\"stepCount\": 3"));
    }
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Step 3 (rise)")));
}

QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
