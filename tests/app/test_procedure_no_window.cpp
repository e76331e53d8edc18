// talvo_to_pc --no-window --procedure: a one-minute timed qualification run
// unattended against the board simulator on a pseudo-terminal, with the gas
// schedule the procedure expects. A good board passes (status 0); a gain
// error that no calibration step corrects fails at accuracy and a slow
// sensor at response time (status 1); a port lost during a step stops the
// run with "could not be measured" (status 3). A bad procedure file is
// refused before anything opens (status 2). The identity step's fields go
// into the capture's record. Each case is a test of its own
// in CTest: they run in real time.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTimed = QStringLiteral(TALVO_TEST_PROCEDURES_DIR "/timed.toml");

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF's text as pdftotext reads it, each run of spaces and line breaks one space.
QString pdfText(const QString& pdf)
{
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!reader.waitForFinished(30'000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

// Ends a process this test started, if it still runs.
void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(10'000);
    }
}

} // namespace

class TestProcedureNoWindow : public QObject {
    Q_OBJECT
private slots:
    void refusesBadFilesBeforeOpening_data();
    void refusesBadFilesBeforeOpening();
    void runsUnattended_data();
    void runsUnattended();
};

void TestProcedureNoWindow::refusesBadFilesBeforeOpening_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("tolerance without a unit")
        << QByteArray("name = \"x\"\nversion = \"1\"\n[[steps]]\nkind = \"accuracy\"\nreference = \"5 %\"\n"
                      "span = \"30 s\"\ntolerance = \"2\"\n")
        << "bad.toml:7:13: step 1 (accuracy): 'tolerance': '2' has no unit";
    QTest::newRow("waits for the operator")
        << QByteArray("name = \"x\"\nversion = \"1\"\n[[steps]]\nkind = \"instruct\"\ntext = \"Press Next\"\n")
        << "bad.toml:3: step 1 (instruct) waits for the operator";
}

void TestProcedureNoWindow::refusesBadFilesBeforeOpening()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bad.toml"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    const QString base = dir.filePath(QStringLiteral("run"));
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    // A port that does not exist: it is never tried.
    program.start(QStringLiteral(TALVO_TO_PC_PATH),
                  {QStringLiteral("--no-window"), QStringLiteral("--port"), dir.filePath(QStringLiteral("none")),
                   QStringLiteral("--procedure"), file, QStringLiteral("--record"), base});
    QVERIFY(program.waitForFinished(20'000));
    QCOMPARE(program.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains(said), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("none")), qPrintable(err)); // no port was opened
    QVERIFY(!QFile::exists(base + QStringLiteral(".tcap")));
}

void TestProcedureNoWindow::runsUnattended_data()
{
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<bool>("loseThePort");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line"); // on stderr
    QTest::addColumn<QString>("verdict");
    // In the PDF report's text, as a pattern: a step's kind may wrap below
    // its result where the figures beside it take several lines.
    QTest::addColumn<QString>("inReport");

    QTest::newRow("good board") << QStringList{} << false << 0 << "step 9/9 Respiration rate: passed" << "procedure passed"
                                << "Overall verdict: passed";
    QTest::newRow("gain error") << QStringList{QStringLiteral("--gain-error"), QStringLiteral("20")} << false << 1
                                << "step 6/9 Accuracy: failed (reads" << "procedure failed"
                                << "Overall verdict: FAIL";
    QTest::newRow("slow sensor") << QStringList{QStringLiteral("--rise-ms"), QStringLiteral("600")} << false << 1
                                 << "step 7/9 Response time: failed (" << "procedure failed"
                                 << "7 Response time (\\(response\\) )?FAIL";
    QTest::newRow("port lost") << QStringList{} << true << 3
                               << "step 6/9 Accuracy: could not be measured (the port was lost"
                               << "procedure incomplete: the port was lost in step 6 (Accuracy)"
                               << "The procedure stopped early: the port was lost in step 6 \\(Accuracy\\)";
}

void TestProcedureNoWindow::runsUnattended()
{
    QFETCH(QStringList, boardOptions);
    QFETCH(bool, loseThePort);
    QFETCH(int, status);
    QFETCH(QString, line);
    QFETCH(QString, verdict);
    QFETCH(QString, inReport);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(TALVO_BOARD_SIM),
              QStringList{QStringLiteral("--pty"), link, QStringLiteral("--seconds"), QStringLiteral("200"),
                          QStringLiteral("--gas"), QStringLiteral("0@0,5@18,0@30.5,5@36.5"),
                          QStringLiteral("--warm-up"), QStringLiteral("30"), QStringLiteral("--ie"),
                          QStringLiteral("1:1"), QStringLiteral("--rr"), QStringLiteral("20"),
                          QStringLiteral("--ie-from"), QStringLiteral("41")}
                  + boardOptions);
    QVERIFY(sim.waitForStarted());
    QByteArray simOutput;
    QTRY_VERIFY_WITH_TIMEOUT((simOutput += sim.readAll()).contains("serving on"), 10'000);

    const QString base = dir.filePath(QStringLiteral("qualification"));
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(TALVO_TO_PC_PATH), {QStringLiteral("--no-window"), QStringLiteral("--port"), link,
                                                     QStringLiteral("--procedure"), kTimed,
                                                     QStringLiteral("--record"), base});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    if (loseThePort) {
        // In the accuracy step the simulator goes away, and the port with it.
        QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("step 5/9"), 90'000);
        end(sim);
    }
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 150'000);
    err += program.readAllStandardError();
    end(sim);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, err.constData());
    QVERIFY2(err.contains(line.toUtf8()), err.constData());
    QVERIFY2(err.contains(verdict.toUtf8()), err.constData());

    // The report is beside the recording, and the recording holds what was sent.
    const QByteArray report = contents(base + QStringLiteral(".procedure.txt"));
    QVERIFY2(report.contains("Board serial number: SIM-0001"), report.constData());
    QVERIFY(report.contains(("Verdict: " + verdict.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0))
                                .toUtf8()));
    // The identity step's fields are in the capture's record, for its report.
    const QJsonObject record = QJsonDocument::fromJson(contents(base + QStringLiteral(".tcap.record.json"))).object();
    QCOMPARE(record.value(QLatin1String("board")).toObject().value(QLatin1String("serialNumber")).toString(),
             QStringLiteral("SIM-0001"));
    QCOMPARE(record.value(QLatin1String("board")).toObject().value(QLatin1String("firmwareRevision")).toString(),
             QStringLiteral("sim"));
    QCOMPARE(record.value(QLatin1String("operator")).toString(), QStringLiteral("test"));
    QCOMPARE(record.value(QLatin1String("referenceGas")).toObject().value(QLatin1String("concentration")).toString(),
             QStringLiteral("5 % CO2 in N2"));
    const QByteArray csv = contents(base + QStringLiteral(".csv"));
    QVERIFY(csv.contains(",command,,,Z\r\n"));
    if (!loseThePort)
        QVERIFY(csv.contains("gas switch 2 of 2"));

    // The report: the capture's PDF with the procedure's steps and verdicts.
    const QString pdf = base + QStringLiteral(".report.pdf");
    QVERIFY2(err.contains(("report: " + pdf).toUtf8()), err.constData());
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QRegularExpression(inReport)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Board serial number SIM-0001")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Capture qualification.tcap")), qPrintable(text));
    for (const char* step : {"Board identity (identity) done", "Warm-up (settle) passed", "Accuracy (accuracy)"})
        QVERIFY2(text.contains(QLatin1String(step)), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestProcedureNoWindow)
#include "test_procedure_no_window.moc"
