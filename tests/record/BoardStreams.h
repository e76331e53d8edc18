#pragma once
// A board's byte stream for the recording tests: every shown channel, a
// capnogram-like waveform long enough to wrap the chart, Status and Error
// texts, including one a spreadsheet would take for a formula.

#include "tests/support/StreamWriter.h"

#include <QByteArray>

inline QByteArray variedBoardStream(int samples)
{
    QByteArray out;
    StreamWriter board(out);
    for (int i = 0; i < samples; ++i) {
        const int phase = i % 150;
        board.value(wire::Waveform, phase < 60 ? 20 : phase < 90 ? 20 + (phase - 60) * 12 : 380 + (phase % 7));
        if (i % 50 == 0) {
            board.value(wire::Etco2, 380 + i % 13);
            board.value(wire::Inco2, i % 20);
            board.value(wire::Respiration, 12 + i % 5);
            board.value(wire::Fio2, 209 + i % 3);
            board.value(wire::Pressure, 760 - i % 4);
            board.value(wire::Temperature, 352 + i % 9);
            board.value(wire::Flowrate, 100 + i % 3);
        }
        if (i % 400 == 0)
            board.text(wire::Status, i % 800 == 0 ? "WARMING UP" : "=1+1, \"ok\"");
        if (i % 700 == 0)
            board.text(wire::Error, "E12 occlusion");
    }
    return out;
}
