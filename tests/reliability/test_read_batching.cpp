// Reading in batches (a recording without a window): received bytes wait in
// the system until enough have come or the wait is over, then arrive whole
// and in order; the batching survives new line settings, and readNow() hands
// on what waits at once, as the session does before a recording ends.

#include "link/LineSettings.h"
#include "link/QtSerialBackend.h"
#include "tests/support/PtyPair.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Another descriptor on the program's terminal, to see how many received
// bytes wait there unread.
class InputQueue {
public:
    explicit InputQueue(const QString& link)
        : fd_(::open(QFile::encodeName(link).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~InputQueue()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int waiting() const
    {
        int n = -1;
        return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
    }

private:
    int fd_;
};

const LineSettings k9600 = LineSettings::parse(QStringLiteral("9600,n,8,1"));

} // namespace

class TestReadBatching : public QObject {
    Q_OBJECT
private slots:
    void bytesArriveWithinTheWait();
    void waitingBytesStayUntilReadNow_data();
    void waitingBytesStayUntilReadNow();
};

void TestReadBatching::bytesArriveWithinTheWait()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialBackend backend;
    backend.setReadBatching(255, 100);
    backend.open(pty.slavePath(), k9600);
    QByteArray got;
    connect(&backend, &SerialBackend::readyRead, this, [&] { got += backend.readAll(); });

    // A few bytes, far fewer than a batch: the wait brings them.
    QVERIFY(pty.write("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("abc"), 20000);

    // Many batches' worth, in order and whole.
    QByteArray burst;
    for (int i = 0; i < 3000; ++i)
        burst.append(char(i % 251));
    QVERIFY(pty.write(burst));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3 + burst.size(), 20000);
    QCOMPARE(got, QByteArray("abc") + burst);
}

void TestReadBatching::waitingBytesStayUntilReadNow_data()
{
    QTest::addColumn<bool>("newSettings");
    QTest::newRow("as opened") << false;
    // QSerialPort writes its own terminal settings: the batching must stay.
    QTest::newRow("after new line settings") << true;
}

void TestReadBatching::waitingBytesStayUntilReadNow()
{
    QFETCH(bool, newSettings);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialBackend backend;
    backend.setReadBatching(255, 600000); // the wait never ends within the test
    backend.open(pty.slavePath(), k9600);
    if (newSettings)
        backend.applySettings(LineSettings::parse(QStringLiteral("19200,n,8,1")));
    QSignalSpy ready(&backend, &SerialBackend::readyRead);
    InputQueue queue(pty.slavePath());

    QVERIFY(pty.write("12345"));
    QTRY_COMPARE_WITH_TIMEOUT(queue.waiting(), 5, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 0); // held for a batch

    backend.readNow();
    QCOMPARE(ready.count(), 1);
    QCOMPARE(backend.readAll(), QByteArray("12345"));
    QCOMPARE(queue.waiting(), 0);
}

QTEST_GUILESS_MAIN(TestReadBatching)
#include "test_read_batching.moc"
