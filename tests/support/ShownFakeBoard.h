#pragma once
// The program on a fake COM1, loaded and shown, so that bytes handed to the
// fake go through the whole receive path: port adapter, receive pump,
// decoder, readouts, chart and the repaints that follow.

#include "tests/support/BoardFixture.h"

#include <QObject>

#include <memory>

class ShownFakeBoard : public FakeBoard {
public:
    ShownFakeBoard();
    ~ShownFakeBoard() override;

    // Hands `stream` to the port `chunk` bytes at a time, letting the event
    // loop run after each chunk as it does between receive notifications, and
    // returns once every byte has been read and decoded.
    void play(QByteArrayView stream, qsizetype chunk);

    // Paint events the window's widgets have received so far.
    long long paints() const;

private:
    class PaintCounter;
    std::unique_ptr<PaintCounter> counter_;
};
