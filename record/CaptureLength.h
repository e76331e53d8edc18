#pragma once
// How long a capture is: the time of its last readable record, which is where
// a replay of it ends (at the end of the file, or at damage, as the replay
// stops there too). Only the records' heads and bounds are read, nothing is
// decoded; still, a day's capture is tens of megabytes, so the scan runs on
// the event loop a slice at a time, never more than kTurnMs a turn, and says
// when it has the answer.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

class CaptureReader;

class CaptureLength : public QObject {
    Q_OBJECT
public:
    // The most a slice of the scan takes from the event loop.
    static constexpr int kTurnMs = 10;

    explicit CaptureLength(QObject* parent = nullptr);
    ~CaptureLength() override;

    // Starts scanning `path`; a file that cannot be read has the length 0.
    void start(const QString& path);
    bool isKnown() const { return known_; }
    // In ms of the recording's time; 0 until known.
    qint64 lengthMs() const { return lengthMs_; }

    // The whole scan at once, for the command line and the benchmark; -1
    // if the file is no capture.
    static qint64 of(const QString& path);

signals:
    void known(qint64 lengthMs);

private:
    void slice();
    // Reads on until the end or `budgetMs`; true when the end came.
    bool readOn(int budgetMs);

    QFile file_;
    std::unique_ptr<CaptureReader> reader_;
    QTimer timer_;
    qint64 lengthMs_ = 0;
    bool known_ = false;
};
