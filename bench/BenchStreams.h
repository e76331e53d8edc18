#pragma once
// Byte streams the benchmarks feed to the receive path, built with the wire
// format alone so they do not depend on the board simulator.
//
// One board second of the mixed stream is what the board sends at its usual
// settings: the waveform at 50 Hz, the seven numeric readouts twice a second
// each and the status text every two seconds, interleaved in time order.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace benchstreams {

enum class Mix {
    Mixed, // waveform, readouts and status text, as the board sends them
    WaveformOnly, // only the waveform channel
    ReadoutsOnly, // the numeric readouts and the status text, no waveform
    WorstCase, // one tenths readout whose every byte is a new value with a decimal
};

const char* mixName(Mix mix);

// At least `bytes` bytes of `mix`, ending on a whole board event.
QByteArray make(Mix mix, qsizetype bytes);

// Bytes that leave at one moment.
struct Burst {
    double atSeconds;
    QByteArray bytes;
};

// Board seconds of the mixed stream as the board sends it: each waveform
// sample, readout and text at its own moment (about 96 bytes a second).
std::vector<Burst> boardPaced(int seconds);

// `stream` cut into bursts that keep to `bytesPerSecond`: a 16-byte FIFO's
// worth each at the line rate, one every millisecond at higher rates.
std::vector<Burst> atByteRate(const QByteArray& stream, double bytesPerSecond);

// The header byte that selects `channel` with no high part (not for channel 0).
std::uint8_t plainHeader(std::uint8_t channel);

} // namespace benchstreams
