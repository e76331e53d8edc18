#pragma once
// Progress of a long command (--analyze, --report of a capture of days) on
// the terminal: one line on standard error, rewritten in place as the
// percentage grows, and cleared when done. Only when standard error is a
// terminal: a pipe or a file gets none of it.

#include <QString>

#include <cstdio>

class TerminalProgress {
public:
    // `what` leads the line ("talvo_to_pc: reading run.tcap"). Shows nothing
    // unless `stream` is a terminal.
    TerminalProgress(std::FILE* stream, const QString& what);
    // Clears the line.
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool shown() const { return terminal_; }
    // `done` of `total`: the line is written again when its percentage changes.
    void progress(qint64 done, qint64 total);
    // A step without a measure of its own ("analysing"), in place of the percentage.
    void step(const QString& text);

private:
    void write(const QString& text);

    std::FILE* stream_;
    QString what_;
    bool terminal_ = false;
    int percent_ = -1;
    qsizetype written_ = 0;
};
