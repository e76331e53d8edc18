// Ports that cannot be opened, on real paths through the board session and
// QSerialPort: a device that is not there, one another program holds, and
// paths that are no serial device at all. Each gets its own reason in the
// link's status and the greyed item's tip, as the session tells its view. A device the user may not
// open gets its reason with the remedy.

#include "link/QtSerialBackend.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ViewedSession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

// A separate process that holds `device` until it is destroyed.
class Holder {
public:
    bool start(const QString& device)
    {
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/talvo_port_holder"), {device});
        return process_.waitForReadyRead(10000) && process_.readAll().startsWith("holding");
    }
    ~Holder()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }

private:
    QProcess process_;
};

} // namespace

class TestOpenFailures : public QObject {
    Q_OBJECT
private slots:
    void failureIsNamedAndPortGreyed_data();
    void failureIsNamedAndPortGreyed();
    void noPermissionNamesTheRemedy();
};

void TestOpenFailures::failureIsNamedAndPortGreyed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing device") << "missing"
                                    << "does not exist";
    QTest::newRow("held by another program") << "held"
                                             << "is in use by another program";
    QTest::newRow("regular file") << "file"
                                  << "is not a serial device: it is a regular file";
    QTest::newRow("folder") << "folder"
                            << "is not a serial device: it is a folder";
    QTest::newRow("device that is no terminal") << "devnull"
                                                << "is not a serial device";
}

void TestOpenFailures::failureIsNamedAndPortGreyed()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PtyPair pty;
    Holder holder;
    QString device;
    if (kind == u"missing") {
        device = dir.filePath(QStringLiteral("ttyUSB-gone"));
    } else if (kind == u"held") {
        QVERIFY(pty.isValid());
        device = pty.slavePath();
        QVERIFY(holder.start(device));
    } else if (kind == u"file") {
        device = dir.filePath(QStringLiteral("capture.bin"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x85\x01", 2);
    } else if (kind == u"folder") {
        device = dir.path();
    } else {
        device = QStringLiteral("/dev/null");
    }
    ViewedSession board(std::make_unique<QtSerialBackend>(), onlyPort1(device));
    board.load();
    QVERIFY(!board.port().PortOpen());
    for (int k = 1; k <= kPortCount; ++k)
        QVERIFY(!board.view.port(k).enabled);
    // The status and the greyed item say why, naming the path.
    const QString why = QStringLiteral("COM1 %1 %2").arg(device, reason);
    QVERIFY2(board.view.port(1).tip.startsWith(why), qPrintable(board.view.port(1).tip));
    const QString full = board.view.linkStatus;
    QVERIFY2(full.startsWith(QStringLiteral("No port open: ") + why), qPrintable(full));
    QVERIFY2(full.endsWith(QStringLiteral("; COM2, COM3, COM4, COM5, COM6, COM7, COM8 have no device")),
             qPrintable(full));

    // Opening it on purpose says why it failed, naming the path.
    board.connection().OpenPort(1);
    QVERIFY(!board.port().PortOpen());
    QVERIFY(!board.view.port(1).checked);
    const QString shown = board.view.linkStatus;
    QVERIFY2(shown.startsWith(QStringLiteral("COM1 could not be opened: %1 %2").arg(device, reason)),
             qPrintable(shown));
}

void TestOpenFailures::noPermissionNamesTheRemedy()
{
    // Needs root to hand the device to root alone and to become another user.
    if (::geteuid() != 0)
        QSKIP("needs root to try the device as an unprivileged user");
    PtyPair pty;
    QVERIFY(pty.isValid());
    // Only root may use the terminal; the way to it is open to everyone.
    QVERIFY(QFile::setPermissions(pty.ttyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(QFileInfo(pty.slavePath()).path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/talvo_open_as_user"),
                {QStringLiteral("nobody"), pty.slavePath()});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    QCOMPARE(said,
             QStringLiteral("%1: no permission to open it; the user must be in the dialout group "
                            "(sudo usermod -aG dialout $USER, then log in again)")
                 .arg(pty.slavePath()));
}

QTEST_GUILESS_MAIN(TestOpenFailures)
#include "test_open_failures.moc"
