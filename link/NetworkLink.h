#pragma once
// The board behind a serial device server: a raw TCP connection carries the
// board's bytes both ways, unchanged. It behaves as a serial port does: the
// status says it is open, could not be opened and why, or was lost and why;
// a lost connection is tried again every second until it is back
// ("reopened"), and a close ends that. A server that accepts the
// connection and sends nothing is told in the status too.

#include "link/BoardLink.h"
#include "link/NetworkAddress.h"

#include <QAbstractSocket>
#include <QTimer>

#include <memory>

class QTcpSocket;

class NetworkLink final : public BoardLink {
    Q_OBJECT
public:
    // How often a lost connection is tried again, as for a serial port.
    static constexpr int kReopenIntervalMs = 1000;
    // How long a connection may take before it counts as unanswered.
    static constexpr int kConnectTimeoutMs = 5000;
    // How long an open connection may bring nothing before the status says so.
    static constexpr int kQuietServerMs = 5000;

    NetworkLink(ChunkPipeline& pipeline, Clock clock, QObject* parent = nullptr);
    ~NetworkLink() override;

    // Connects to "tcp://HOST:PORT", closing any connection before. A text
    // that is no such address fails at once with the reason in the status.
    void open(const QString& address);
    // The address open() was given last, as the operator wrote it.
    QString addressText() const { return addressText_; }

    bool isOpen() const override;
    const LinkStatus& status() const override { return status_; }
    bool send(QByteArrayView command) override;
    void close() override;
    void readNow() override;
    QString deviceName() const override;

    // For tests: shorter waits than an operator gets.
    void setTimings(int connectTimeoutMs, int quietServerMs, int reopenIntervalMs);

private:
    enum class Phase {
        Closed,
        Connecting, // the first connection to the address
        Open,
        Reopening, // lost; trying again
    };

    void connectNow();
    void dropSocket();
    void onConnected();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onError(QAbstractSocket::SocketError error);
    void onConnectTimeout();
    void onQuiet();
    void failed(const QString& reason);
    QString reasonFor(QAbstractSocket::SocketError error) const;
    void setStatus(LinkStatus status);

    NetworkAddress address_;
    QString addressText_;
    std::unique_ptr<QTcpSocket> socket_;
    Phase phase_ = Phase::Closed;
    LinkStatus status_;
    QString peer_;
    QByteArray unsent_; // commands written to the socket and not yet gone out
    bool receivedSinceOpen_ = false;
    QTimer reopenTimer_;
    QTimer connectTimer_;
    QTimer quietTimer_;
};
