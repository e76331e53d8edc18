// A recording program killed outright, and one whose files hit a size
// limit: what was recorded up to then reads back and exports.

#include "app/RecordingCommands.h"
#include "record/CaptureReader.h"
#include "tests/record/BoardStreams.h"
#include "tests/support/PtyPair.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestRecordingProcess : public QObject {
    Q_OBJECT
private slots:
    void killedWhileRecordingKeepsWhatCameBefore();
    void aFileSizeLimitStopsTheRecordingNotTheProgram();
};

namespace {

struct Child {
    QProcess process;
    QByteArray output;

    bool start(const QStringList& args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TALVO_RECORD_CHILD), args);
        return process.waitForStarted(10'000);
    }
    bool said(const QByteArray& text)
    {
        output += process.readAllStandardOutput();
        return output.contains(text);
    }
    int lastSweep()
    {
        said({});
        const qsizetype at = output.lastIndexOf("sweep ");
        return at < 0 ? -1 : output.mid(at + 6, output.indexOf('\n', at) - at - 6).toInt();
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill(); // by its pid
            process.waitForFinished(10'000);
        }
    }
};

QByteArray receivedIn(const QString& capture, std::optional<CaptureProblem>* problem = nullptr)
{
    QFile file(capture);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    CaptureReader reader(file);
    if (!reader.readHeader())
        return "<no header>";
    QByteArray received;
    capture::Record record;
    while (reader.next(record)) {
        if (record.direction == capture::Direction::In)
            received.append(record.bytes);
    }
    if (problem)
        *problem = reader.problem();
    return received;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestRecordingProcess::killedWhileRecordingKeepsWhatCameBefore()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("killed"));
    Child child;
    QVERIFY(child.start({pty.slavePath(), base}));
    QTRY_VERIFY_WITH_TIMEOUT(child.said("recording"), 10'000);

    const QByteArray stream = variedBoardStream(600);
    QVERIFY(pty.write(stream));
    // Within the flush interval everything is with the system, though the
    // program never stops: no exit, no close.
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(base + QStringLiteral(".tcap")), stream, 10'000);
    QVERIFY(contents(base + QStringLiteral(".csv")).count('\n') > 600);
    child.process.kill();
    QVERIFY(child.process.waitForFinished(10'000));

    QString errText;
    QTextStream err(&errText);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    // The live CSV has every row the export has, but a text still open when
    // the program was killed, which only the export's end writes.
    const QByteArray live = contents(base + QStringLiteral(".csv"));
    const QByteArray full = contents(exported);
    QVERIFY(full.startsWith(live));
    QVERIFY(full.size() - live.size() < 200);
}

void TestRecordingProcess::aFileSizeLimitStopsTheRecordingNotTheProgram()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("limited"));
    Child child;
    QVERIFY(child.start({pty.slavePath(), base, QStringLiteral("--fsize"), QStringLiteral("6000")}));
    QTRY_VERIFY_WITH_TIMEOUT(child.said("recording"), 10'000);

    const QByteArray stream = variedBoardStream(1500);
    QVERIFY(pty.write(stream.first(stream.size() / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(child.said("failed: "), 10'000);
    QVERIFY2(child.output.contains("File too large"), child.output.constData());

    // Live data goes on showing.
    QTRY_VERIFY_WITH_TIMEOUT(child.lastSweep() > 0, 10'000);
    const int before = child.lastSweep();
    QVERIFY(pty.write(stream.sliced(stream.size() / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(child.lastSweep() != before, 10'000);

    // What was written stays readable: the capture reads up to where the
    // limit cut it, and exports.
    std::optional<CaptureProblem> problem;
    const QByteArray received = receivedIn(base + QStringLiteral(".tcap"), &problem);
    QVERIFY(stream.startsWith(received));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), dir.filePath(QStringLiteral("out.csv")), err), 0);
    QVERIFY(QFileInfo(base + QStringLiteral(".csv")).size() <= 6000);
    QVERIFY(contents(base + QStringLiteral(".csv")).startsWith("time_s,"));
}

QTEST_MAIN(TestRecordingProcess)
#include "test_recording_process.moc"
