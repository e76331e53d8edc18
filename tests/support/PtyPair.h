#pragma once
// A pseudo-terminal pair for tests: the program opens the slave side as its
// serial device, the test plays the board on the master side.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return master_ >= 0; }
    // A link of this pair's own to the program's side. Tests open the
    // terminal by it: a stray program still retrying an old /dev/pts/N can
    // never take a terminal through it when the number is reused.
    QString slavePath() const { return linkPath_; }
    // The terminal's own name, /dev/pts/N.
    QString ttyPath() const { return slavePath_; }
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
    QTemporaryDir linkDir_{QDir::tempPath() + QStringLiteral("/talvo-pty-XXXXXX")};
    QString linkPath_;
};
