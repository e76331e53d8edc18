/*
 * Connects to a serial device server over TCP and passes its bytes into the ChunkPipeline,
 * publishing each change of state through setStatus. A phase decides what a socket error or
 * timeout means: failed() turns it into OpenFailed on the first attempt, or into Lost plus a retry
 * by reopenTimer_ once the link had been open. Single-shot timers drive the retries, the connect
 * timeout and the quiet-server note. Written commands wait in unsent_ until bytesWritten reports
 * them, and only then reach the pipeline as sent.
 */
#include "link/NetworkLink.h"

#include "telemetry/ChunkPipeline.h"

#include <QTcpSocket>

#include <algorithm>

NetworkLink::NetworkLink(ChunkPipeline& pipeline, Clock clock, QObject* parent)
    : BoardLink(pipeline, std::move(clock), parent)
{
    reopenTimer_.setSingleShot(true);
    reopenTimer_.setInterval(kReopenIntervalMs);
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    quietTimer_.setSingleShot(true);
    quietTimer_.setInterval(kQuietServerMs);
    connect(&reopenTimer_, &QTimer::timeout, this, &NetworkLink::connectNow);
    connect(&connectTimer_, &QTimer::timeout, this, &NetworkLink::onConnectTimeout);
    connect(&quietTimer_, &QTimer::timeout, this, &NetworkLink::onQuiet);
}

NetworkLink::~NetworkLink()
{
    phase_ = Phase::Closed;
    dropSocket();
}

void NetworkLink::setTimings(int connectTimeoutMs, int quietServerMs, int reopenIntervalMs)
{
    connectTimer_.setInterval(connectTimeoutMs);
    quietTimer_.setInterval(quietServerMs);
    reopenTimer_.setInterval(reopenIntervalMs);
}

void NetworkLink::open(const QString& address)
{
    // Closing first stops any earlier connection or retry, so a text that fails to parse leaves
    // nothing running.
    close();
    addressText_ = address;
    const ParsedNetworkAddress parsed = parseNetworkAddress(address);
    if (!parsed.address) {
        LinkStatus bad;
        bad.state = LinkStatus::State::OpenFailed;
        bad.name = address;
        bad.reason = parsed.problem;
        setStatus(bad);
        return;
    }
    address_ = *parsed.address;
    phase_ = Phase::Connecting;
    LinkStatus opening;
    opening.state = LinkStatus::State::Opening;
    opening.name = address_.text();
    setStatus(opening);
    connectNow();
}

void NetworkLink::connectNow()
{
    // Each attempt gets a fresh socket; dropSocket detaches the previous one first.
    dropSocket();
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = socket_.get();
    connect(socket, &QTcpSocket::connected, this, &NetworkLink::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &NetworkLink::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &NetworkLink::onBytesWritten);
    connect(socket, &QTcpSocket::errorOccurred, this, &NetworkLink::onError);
    // Started before connecting, so an attempt that never answers ends in onConnectTimeout after
    // the connect interval (5000 ms unless setTimings changed it).
    connectTimer_.start();
    // The host and port go nowhere but here.
    socket->connectToHost(address_.host, address_.port);
}

void NetworkLink::dropSocket()
{
    connectTimer_.stop();
    quietTimer_.stop();
    if (!socket_)
        return;
    // Detaching before abort keeps any signal the abort raises from reaching this object while the
    // phase is being changed.
    socket_->disconnect(this);
    socket_->abort();
    // The socket may be inside one of its own signals: delete it once that returns.
    socket_.release()->deleteLater();
}

void NetworkLink::onConnected()
{
    connectTimer_.stop();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Only a connection made while Reopening counts as reconnected, which the status shows as
    // "reopened".
    const bool reconnected = phase_ == Phase::Reopening;
    phase_ = Phase::Open;
    // These start afresh for each connection, so the quiet note is timed from this connection
    // alone.
    unsent_.clear();
    receivedSinceOpen_ = false;
    const QHostAddress peer = socket_->peerAddress();
    peer_ = peer.protocol() == QAbstractSocket::IPv6Protocol
                ? QStringLiteral("[%1]:%2").arg(peer.toString()).arg(socket_->peerPort())
                : QStringLiteral("%1:%2").arg(peer.toString()).arg(socket_->peerPort());
    LinkStatus open;
    open.state = LinkStatus::State::Open;
    open.name = address_.text();
    open.device = peer_;
    open.reconnected = reconnected;
    setStatus(open);
    quietTimer_.start();
    // Bytes may have come with the connection itself.
    if (socket_->bytesAvailable() > 0)
        onReadyRead();
}

void NetworkLink::onReadyRead()
{
    if (!socket_ || phase_ != Phase::Open)
        return;
    // The loop reads until nothing is left; an empty read ends it so it cannot spin.
    while (socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->readAll();
        if (chunk.isEmpty())
            break;
        // The first bytes of a connection stop the quiet timer and take back a quiet note already
        // shown.
        if (!receivedSinceOpen_) {
            receivedSinceOpen_ = true;
            quietTimer_.stop();
            if (!status_.note.isEmpty()) {
                LinkStatus talking = status_;
                talking.note.clear();
                setStatus(talking);
            }
        }
        pipeline().receive(chunk, nowMs());
    }
}

void NetworkLink::onBytesWritten(qint64 bytes)
{
    // What the socket handed to the system went out, in the order written.
    const qsizetype n = std::min<qsizetype>(unsent_.size(), static_cast<qsizetype>(bytes));
    if (n <= 0)
        return;
    const QByteArray gone = unsent_.first(n);
    unsent_.remove(0, n);
    pipeline().commandSent(gone, nowMs());
}

void NetworkLink::onError(QAbstractSocket::SocketError error)
{
    // onReadyRead reads only while Open, so the last bytes are drained here, before failed() drops
    // the socket.
    if (phase_ == Phase::Open) {
        // What came before the end still belongs to the run.
        onReadyRead();
    }
    failed(reasonFor(error));
}

void NetworkLink::onConnectTimeout()
{
    // With the default 5000 ms interval the reason ends "within 5 s".
    failed(tr("no answer from %1 port %2 within %3 s")
               .arg(address_.host)
               .arg(address_.port)
               .arg(connectTimer_.interval() / 1000.0));
}

void NetworkLink::failed(const QString& reason)
{
    switch (phase_) {
    // After close() or in the destructor the phase is Closed, so a late failure changes nothing.
    case Phase::Closed: return;
    case Phase::Connecting: {
        dropSocket();
        phase_ = Phase::Closed;
        LinkStatus failedOpen;
        failedOpen.state = LinkStatus::State::OpenFailed;
        failedOpen.name = address_.text();
        failedOpen.reason = reason;
        setStatus(failedOpen);
        return;
    }
    case Phase::Open: {
        dropSocket();
        // Bytes that bytesWritten never reported are discarded without ever reaching commandSent.
        unsent_.clear(); // never went out: never told
        phase_ = Phase::Reopening;
        LinkStatus lost;
        lost.state = LinkStatus::State::Lost;
        lost.name = address_.text();
        lost.device = peer_;
        lost.reason = reason;
        setStatus(lost);
        reopenTimer_.start();
        return;
    }
    case Phase::Reopening:
        // Not back yet; the status keeps saying why it was lost.
        dropSocket();
        reopenTimer_.start();
        return;
    }
}

QString NetworkLink::reasonFor(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("the connection was refused: nothing listens on %1 port %2").arg(address_.host).arg(address_.port);
    case QAbstractSocket::HostNotFoundError: return tr("the host name %1 does not resolve").arg(address_.host);
    case QAbstractSocket::RemoteHostClosedError: return tr("the server closed the connection");
    case QAbstractSocket::NetworkError: return tr("the network failed (%1)").arg(socket_->errorString());
    case QAbstractSocket::SocketTimeoutError: return tr("the connection timed out");
    default: return socket_ ? socket_->errorString() : tr("the connection failed");
    }
}

void NetworkLink::onQuiet()
{
    // The timer may fire after bytes arrived or after the link left Open; the status is then left
    // alone.
    if (phase_ != Phase::Open || receivedSinceOpen_)
        return;
    LinkStatus quiet = status_;
    quiet.note = tr("the server accepted the connection and has sent nothing for %1 s (is the board on its "
                    "serial port?)")
                     .arg(quietTimer_.interval() / 1000.0);
    setStatus(quiet);
}

bool NetworkLink::isOpen() const
{
    return phase_ == Phase::Open;
}

bool NetworkLink::send(QByteArrayView command)
{
    // True means only that the socket took the bytes; the pipeline hears of them later, in
    // onBytesWritten.
    if (phase_ != Phase::Open || !socket_ || command.isEmpty())
        return false;
    const qint64 written = socket_->write(command.data(), command.size());
    if (written < 0)
        return false;
    unsent_.append(command.data(), command.size());
    return true;
}

void NetworkLink::close()
{
    reopenTimer_.stop();
    // When already closed with a NoPort status, no identical status is emitted again.
    const bool wasClosed = phase_ == Phase::Closed && status_.state == LinkStatus::State::NoPort;
    // Pending bytes are read into the pipeline before the socket goes.
    if (phase_ == Phase::Open)
        readNow();
    phase_ = Phase::Closed;
    dropSocket();
    unsent_.clear();
    if (!wasClosed)
        setStatus({});
}

void NetworkLink::readNow()
{
    if (socket_ && phase_ == Phase::Open)
        onReadyRead();
}

QString NetworkLink::deviceName() const
{
    return phase_ == Phase::Open ? address_.text() : QString();
}

void NetworkLink::setStatus(LinkStatus status)
{
    status_ = std::move(status);
    emit statusChanged(status_);
}
