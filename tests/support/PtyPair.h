#pragma once
// A pseudo-terminal pair for tests: the program opens the slave side as its
// serial device, the test plays the board on the master side.

#include <QByteArray>
#include <QString>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    // The board's side, for a test that polls and writes on its own.
    int masterHandle() const { return master_; }

    // Writes everything, waiting while the terminal's buffer is full.
    bool write(QByteArrayView bytes);
    // Reads what arrives within `timeoutMs`, until `count` bytes are there.
    QByteArray read(int count, int timeoutMs);
    // Closes the board's side, as when the cable is pulled.
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1; // held open so the pair stays alive until the program opens it
    QString slavePath_;
};
