// One device, one reader: the device is locked whatever path led to it, so a
// second opener (another instance, or this one on another port) is told the
// device is in use instead of splitting the bytes with the first. Long link
// paths open, and the stale lock of a killed instance is taken over.

#include "link/DeviceProblems.h"
#include "link/QtSerialBackend.h"
#include "link/SerialError.h"
#include "tests/reliability/PluggableDevice.h"
#include "tests/support/LatestReadings.h"
#include "tests/support/PtyPair.h"
#include "tests/support/StreamWriter.h"
#include "tests/support/ViewedSession.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Opens `device` on `backend`; the reason when it fails, empty when it opened.
QString openFailure(QtSerialBackend& backend, const QString& device)
{
    try {
        backend.open(device, LineSettings{});
    } catch (const SerialError& e) {
        return e.message();
    }
    return {};
}

// A link to `target` whose whole path is exactly `length` characters long,
// under `base`, or empty when it cannot be made.
QString linkOfLength(const QString& base, int length, const QString& target)
{
    QString folder = base;
    while (length - folder.size() - 1 > 255) {
        folder += u'/' + QString(std::min<qsizetype>(200, length - folder.size() - 1 - 100), u'd');
        if (!QDir().mkpath(folder))
            return {};
    }
    const qsizetype rest = length - folder.size() - 1;
    if (rest < 1)
        return {};
    const QString path = folder + u'/' + QString(rest, u'l');
    return QFile::link(target, path) ? path : QString();
}

// Another instance of this program, or any other program, holding a device.
class Holder {
public:
    bool start(const QStringList& arguments)
    {
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/talvo_port_holder"), arguments);
        if (!process_.waitForReadyRead(10000))
            return false;
        output_ = process_.readAll();
        return output_.startsWith("holding");
    }
    // Killed at once: what it holds stays behind as it left it.
    void kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    QByteArray said() { return output_ + process_.readAllStandardError(); }
    ~Holder()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(5000))
                kill();
        }
    }

private:
    QProcess process_;
    QByteArray output_;
};

} // namespace

class TestDeviceLocks : public QObject {
    Q_OBJECT
private slots:
    void secondPathToTheDeviceFindsItInUse_data();
    void secondPathToTheDeviceFindsItInUse();
    void longLinkOpensAndItsStaleLockIsTakenOver_data();
    void longLinkOpensAndItsStaleLockIsTakenOver();
    void deviceWhosePathIsTooLongToLockIsNamed();
    void reopeningAfterAPullRespectsTheLock();
    void aLiveLockFileOfAnotherProgramMeansInUse_data();
    void aLiveLockFileOfAnotherProgramMeansInUse();
    void aReaderThatTakesTheBytesDoesNotMakeItReopen();
};

void TestDeviceLocks::secondPathToTheDeviceFindsItInUse_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("this program through another link") << "ours";
    QTest::newRow("a program that locks the device only") << "flock";
    // Its lock file is named after the link; only that link can find it.
    QTest::newRow("another program by the same link") << "link";
}

void TestDeviceLocks::secondPathToTheDeviceFindsItInUse()
{
    QFETCH(QString, first);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString byId = dir.filePath(QStringLiteral("usb-Board_Serial-if00"));
    QVERIFY(QFile::link(pty.ttyPath(), byId));

    QtSerialBackend other;
    Holder holder;
    int lockedFd = -1;
    if (first == u"ours") {
        QCOMPARE(openFailure(other, byId), QString());
    } else if (first == u"flock") {
        lockedFd = ::open(QFile::encodeName(pty.ttyPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(lockedFd >= 0);
        QCOMPARE(::flock(lockedFd, LOCK_EX | LOCK_NB), 0);
    } else {
        QVERIFY2(holder.start({byId}), holder.said().constData());
    }

    QtSerialBackend second;
    const QString path = first == u"link" ? byId : pty.slavePath();
    const QString reason = openFailure(second, path);
    if (lockedFd >= 0)
        ::close(lockedFd);
    QVERIFY2(reason.contains(QStringLiteral("is in use by another program")), qPrintable(reason));
    QVERIFY(!second.isOpen());

    // Free again once the first lets go.
    other.close();
    if (first == u"link")
        holder.kill();
    QCOMPARE(openFailure(second, path), QString());
}

void TestDeviceLocks::longLinkOpensAndItsStaleLockIsTakenOver_data()
{
    QTest::addColumn<int>("length");
    for (int length : {243, 244, 250, 251, 300})
        QTest::addRow("%d characters", length) << length;
}

void TestDeviceLocks::longLinkOpensAndItsStaleLockIsTakenOver()
{
    QFETCH(int, length);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = linkOfLength(dir.path(), length, pty.ttyPath());
    QCOMPARE(link.size(), length);

    // An instance of this program has the device and is killed: its locks
    // stay behind.
    Holder killed;
    QVERIFY2(killed.start({QStringLiteral("--ours"), link}), killed.said().constData());
    killed.kill();

    QtSerialBackend backend;
    QCOMPARE(openFailure(backend, link), QString());
    backend.close();
    QCOMPARE(openFailure(backend, link), QString());
}

void TestDeviceLocks::deviceWhosePathIsTooLongToLockIsNamed()
{
    // Only a device node at such a path (no link) gets here; its lock file
    // could not be made or taken over, so it is refused with the reason.
    const QString fits = QStringLiteral("/dev/") + QString(243, u'x');
    QCOMPARE(lockNameReason(QStringLiteral("/l"), fits), std::nullopt);
    const QString tooLong = QStringLiteral("/dev/") + QString(244, u'x');
    const std::optional<QString> reason = lockNameReason(QStringLiteral("/l"), tooLong);
    QVERIFY(reason);
    QVERIFY2(reason->startsWith(QStringLiteral("/l cannot be opened: the path of the device")), qPrintable(*reason));
    QVERIFY2(reason->contains(QStringLiteral("too long")), qPrintable(*reason));
}

void TestDeviceLocks::reopeningAfterAPullRespectsTheLock()
{
    PluggableDevice device;
    QVERIFY(device.isValid());
    QVERIFY(device.plug());
    ViewedSession board(std::make_unique<QtSerialBackend>(), onlyPort1(device.path()));
    board.load();
    QVERIFY(board.port().PortOpen());

    device.unplug();
    QTRY_VERIFY(!board.port().PortOpen());
    // Back, and at once another program has it through its own path.
    QVERIFY(device.plug());
    QtSerialBackend other;
    QCOMPARE(openFailure(other, device.board()->slavePath()), QString());

    // Several reopening attempts: none may take the device.
    QTest::qWait(3 * PortConnection::kReopenIntervalMs);
    QVERIFY(!board.port().PortOpen());
    QVERIFY(other.isOpen());

    other.close();
    QTRY_VERIFY_WITH_TIMEOUT(board.port().PortOpen(), 10 * PortConnection::kReopenIntervalMs);
    QCOMPARE(board.view.linkStatus, QStringLiteral("COM1 reopened on %1").arg(device.path()));
}

void TestDeviceLocks::aLiveLockFileOfAnotherProgramMeansInUse_data()
{
    // How the other program wrote its process id.
    QTest::addColumn<QString>("format");
    // Where: a lock folder of the test's own, or the system's (as root).
    QTest::addColumn<bool>("system");
    for (const char* format : {"ten characters", "a line", "binary", "with more lines"})
        QTest::addRow("%s", format) << QString::fromLatin1(format) << false;
    QTest::newRow("ten characters, system folder") << "ten characters" << true;
}

void TestDeviceLocks::aLiveLockFileOfAnotherProgramMeansInUse()
{
    QFETCH(QString, format);
    QFETCH(bool, system);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString folder = system ? QStringLiteral("/var/lock") : dir.path();
    if (system && !QFileInfo(folder).isWritable())
        QSKIP("the system's lock folder is not writable here");
    QString name = pty.ttyPath().mid(5); // pts/N
    name.replace(u'/', u'_');
    const QString lockFile = folder + QStringLiteral("/LCK..") + name;
    QVERIFY(!QFile::exists(lockFile));

    // The other program: alive until the test kills it.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(other.waitForStarted());
    const qint64 pid = other.processId();
    QByteArray lock;
    if (format == u"ten characters") {
        lock = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
    } else if (format == u"a line") {
        lock = QByteArray::number(pid) + '\n';
    } else if (format == u"binary") {
        const int binary = static_cast<int>(pid);
        lock = QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary);
    } else {
        lock = QByteArray::number(pid) + "\nminicom\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    }
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lock);
    }
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockFile); });

    QtSerialBackend backend;
    if (!system)
        backend.setLockFolders({folder});
    const QString reason = openFailure(backend, pty.slavePath());
    QVERIFY2(reason.contains(QStringLiteral("is in use by another program")), qPrintable(reason));
    QVERIFY2(reason.contains(QString::number(pid)), qPrintable(reason));
    QVERIFY(!backend.isOpen());
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), lock); // left as the other program wrote it
    }

    // Once that program is gone its lock is stale, whoever made it.
    other.kill();
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(openFailure(backend, pty.slavePath()), QString());
    backend.close();
}

void TestDeviceLocks::aReaderThatTakesTheBytesDoesNotMakeItReopen()
{
    // Another program reads the device without any lock: the two split the
    // bytes, and a wake-up often finds the bytes gone. That must not count
    // as the device going away.
    PtyPair pty;
    QVERIFY(pty.isValid());

    // It is woken with this one by the same bytes and, as often as not,
    // reads them first.
    const int thief = ::open(QFile::encodeName(pty.ttyPath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(thief >= 0);
    const auto closeThief = qScopeGuard([thief] { ::close(thief); });
    qint64 taken = 0;
    // A read that finds nothing returns 0 here; QSerialPort then reports
    // whatever the last failed call left in errno, often EAGAIN (the event
    // loop's own non-blocking reads leave it): as here.
    int empty[2] = {-1, -1};
    QCOMPARE(::pipe2(empty, O_NONBLOCK | O_CLOEXEC), 0);
    const auto closeEmpty = qScopeGuard([&empty] {
        ::close(empty[0]);
        ::close(empty[1]);
    });
    QSocketNotifier woken(thief, QSocketNotifier::Read);
    connect(&woken, &QSocketNotifier::activated, this, [&] {
        char bytes[256];
        for (ssize_t n; (n = ::read(thief, bytes, sizeof bytes)) > 0;)
            taken += n;
        [[maybe_unused]] const ssize_t none = ::read(empty[0], bytes, 1);
    });
    LatestReadings shown;
    ViewedSession board(std::make_unique<QtSerialBackend>(), onlyPort1(pty.slavePath()));
    board.session.addReadingConsumer(shown);
    board.load();
    QVERIFY(board.port().PortOpen());
    QSignalSpy lost(&board.port(), &SerialPort::lost);

    for (int i = 0; i < 2000 && lost.isEmpty(); ++i) {
        QVERIFY(pty.write("\x81\x10"));
        QTest::qWait(1); // both wake on the same poll
    }
    QTRY_VERIFY_WITH_TIMEOUT(taken > 0, 10000);
    QCOMPARE(lost.count(), 0);
    QVERIFY(board.port().PortOpen());
    // It still reads: once the other program stops, every byte is its own.
    woken.setEnabled(false);
    QByteArray last;
    StreamWriter(last).value(wire::Etco2, 385);
    QVERIFY(pty.write(last));
    QTRY_COMPARE_WITH_TIMEOUT(shown.value(Readout::Etco2), 385, 10000);
}

QTEST_GUILESS_MAIN(TestDeviceLocks)
#include "test_device_locks.moc"
