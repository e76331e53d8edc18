// The board behind a serial device server: ser2net on 127.0.0.1 in front of
// the simulator's pseudo-terminal, reached by tcp://HOST:PORT through the
// board session, with the server stopped and started again while the run is
// recorded; and the ways a connection fails, each told in the link's status
// (the status bar's link indicator) with its reason.

#include "app/RecordingCommands.h"
#include "app/RecordingControl.h"
#include "link/QtSerialBackend.h"
#include "telemetry/ReadingConsumer.h"
#include "tests/support/StartUpBytes.h"
#include "tests/support/ViewedSession.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int kStartMs = 10'000;

// A port on 127.0.0.1 that nothing listens on just now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString addressOf(quint16 port)
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(port);
}

// The board simulator on a pseudo-terminal reached by a link in `dir`.
struct Simulator {
    QProcess process;
    QByteArray output;
    QString link;

    bool start(const QTemporaryDir& dir)
    {
        link = dir.filePath(QStringLiteral("board"));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TALVO_BOARD_SIM), {QStringLiteral("--pty"), link, QStringLiteral("--seed"),
                                                         QStringLiteral("7"), QStringLiteral("--seconds"),
                                                         QStringLiteral("120")});
        if (!process.waitForStarted())
            return false;
        QDeadlineTimer deadline(kStartMs);
        while (!(output += process.readAll()).contains("serving on")) {
            if (deadline.hasExpired() || process.state() != QProcess::Running)
                return false;
            process.waitForReadyRead(100);
        }
        return true;
    }
    QByteArray allOutput() { return output += process.readAll(); }
    ~Simulator()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

// ser2net in the foreground, passing raw bytes between 127.0.0.1:`port` and
// the device; stopped by its own process id.
struct SerialServer {
    QProcess process;
    QString config;

    bool writeConfig(const QTemporaryDir& dir, quint16 port, const QString& device)
    {
        config = dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("connection: &board\n"
                                  "    accepter: tcp,127.0.0.1,%1\n"
                                  "    connector: serialdev,%2,9600n81,local\n"
                                  "    options:\n"
                                  "      kickolduser: true\n")
                       .arg(port)
                       .arg(device)
                       .toUtf8());
        return true;
    }
    bool start()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        // -n: stay in the foreground, so the process id is the server's;
        // -u: no lock files in the system's lock folder.
        process.start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config});
        return process.waitForStarted();
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    ~SerialServer() { stop(); }
};

// Whether something accepts connections on 127.0.0.1:`port` now.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(1000);
    socket.abort();
    return connected;
}

// Every flow and respiration value the session decodes.
struct ValueLog : ReadingConsumer {
    std::vector<int> flows;
    std::vector<int> rates;
    void reading(const Reading& r) override
    {
        if (r.readout == Readout::Flowrate)
            flows.push_back(r.value);
        else if (r.readout == Readout::Respiration)
            rates.push_back(r.value);
    }
    void waveform(const WaveformSample&) override { }
    void textChanged(Readout, const QString&, std::int64_t) override { }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestNetworkLink : public QObject {
    Q_OBJECT
private slots:
    void serverStoppedAndStartedAgainMidRun();
    void failuresAreToldWithTheirReason_data();
    void failuresAreToldWithTheirReason();
};

void TestNetworkLink::serverStoppedAndStartedAgainMidRun()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ser2net")).isEmpty())
        QSKIP("ser2net is not installed (scripts/install-deps.sh test)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Simulator sim;
    QVERIFY2(sim.start(dir), sim.output.constData());
    const quint16 port = freePort();
    QVERIFY(port != 0);
    SerialServer server;
    QVERIFY(server.writeConfig(dir, port, sim.link));
    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(accepts(port), kStartMs);

    ValueLog values;
    ViewedSession board(std::make_unique<QtSerialBackend>(), PortMap::empty());
    board.session.addReadingConsumer(values);
    RecordingControl& recording = board.session.recording();
    const QString base = dir.filePath(QStringLiteral("run"));
    QCOMPARE(recording.startRecording(base), QString());
    board.session.openDeviceAtStart(addressOf(port));
    board.load();
    const QString& status = board.view.linkStatus;
    QTRY_VERIFY_WITH_TIMEOUT(status.startsWith(addressOf(port) + QStringLiteral(" open on 127.0.0.1:")),
                             kStartMs);
    // The start-up commands reach the board through the server.
    QTRY_VERIFY_WITH_TIMEOUT(sim.allOutput().contains("command: t7 "), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(values.flows.size() >= 3, kStartMs);

    // The server goes away: the loss and its reason are told.
    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(status.contains(QStringLiteral(" lost: the server closed the connection")),
                             kStartMs);
    QVERIFY(!board.session.link().isOpen());

    // It comes back on the same port: the link opens again by itself.
    const std::size_t flowsBefore = values.flows.size();
    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(status.startsWith(addressOf(port) + QStringLiteral(" reopened on")),
                             kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(values.flows.size() >= flowsBefore + 3, kStartMs);
    // A command after the reopening reaches the board too. (The simulator's
    // log names its temporary folder, so look for the whole log line.)
    board.session.zero();
    QTRY_VERIFY_WITH_TIMEOUT(sim.allOutput().contains("command: Z "), kStartMs);

    board.session.link().close();
    recording.stopRecording();

    // Nothing decoded wrong, before the loss or after it: the simulator's
    // pump runs at 100 ml/min and its patient breathes 15 a minute.
    for (int flow : values.flows)
        QVERIFY2(flow >= 95 && flow <= 105, qPrintable(QString::number(flow)));
    QVERIFY(!values.rates.empty());
    for (int rate : values.rates)
        QVERIFY2(rate >= 10 && rate <= 20, qPrintable(QString::number(rate)));

    // The capture reads back whole, to the same values the run wrote.
    QString errText;
    QTextStream err(&errText);
    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    QCOMPARE(exportCsv(base + QStringLiteral(".tcap"), exported, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    const QByteArray liveCsv = contents(base + QStringLiteral(".csv"));
    QCOMPARE(contents(exported), liveCsv);
    QVERIFY(liveCsv.contains(",command,,,Z\r\n"));
    board.session.removeReadingConsumer(values);
}

void TestNetworkLink::failuresAreToldWithTheirReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("refused") << "refused"
                             << "could not be opened: the connection was refused: nothing listens on 127.0.0.1 port";
    QTest::newRow("name that does not resolve")
        << "no name" << "tcp://no-such-host.invalid:4001 could not be opened: the host name no-such-host.invalid "
                        "does not resolve";
    QTest::newRow("server that says nothing")
        << "silent" << " open on 127.0.0.1:%1: the server accepted the connection and has sent nothing";
    QTest::newRow("not an address") << "malformed"
                                    << "tcp://127.0.0.1 could not be opened: not a network address, write "
                                       "tcp://HOST:PORT";
}

void TestNetworkLink::failuresAreToldWithTheirReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);

    QTcpServer silent;
    std::vector<QTcpSocket*> accepted;
    QString address;
    if (kind == u"refused") {
        address = addressOf(freePort());
    } else if (kind == u"no name") {
        address = QStringLiteral("tcp://no-such-host.invalid:4001");
    } else if (kind == u"silent") {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        address = addressOf(silent.serverPort());
        told = told.arg(silent.serverPort());
        connect(&silent, &QTcpServer::newConnection, this,
                [&] { accepted.push_back(silent.nextPendingConnection()); });
    } else {
        address = QStringLiteral("tcp://127.0.0.1");
    }

    ViewedSession board(std::make_unique<QtSerialBackend>(), PortMap::empty());
    // Shorter than an operator's wait for a silent server; a name lookup may
    // take a while on a slow resolver.
    board.session.networkLink().setTimings(60'000, 200, NetworkLink::kReopenIntervalMs);
    board.session.openDeviceAtStart(address);
    board.load();
    QTRY_VERIFY2_WITH_TIMEOUT(board.view.linkStatus.contains(told), qPrintable(board.view.linkStatus), 20'000);
    QVERIFY(kind == u"silent" || !board.session.link().isOpen());
}

QTEST_GUILESS_MAIN(TestNetworkLink)
#include "test_network_link.moc"
