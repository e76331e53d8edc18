#pragma once
// The board simulator's generator run in-process on the gas bench, its bytes
// read back as a PC would (in bunches, at jittered moments) and decoded with
// the program's Decoder into series for the analysis: waveform samples with
// their arrival times and the numeric readouts.

#include "analysis/SampleClock.h"
#include "analysis/Series.h"
#include "board_sim/BoardGenerator.h"
#include "protocol/ChannelTable.h"
#include "protocol/WireFormat.h"
#include "telemetry/Decoder.h"

#include <QLocale>

#include <array>
#include <random>

namespace simbench {

struct Capture {
    std::vector<double> waveformArrivalS;
    std::vector<double> waveformMmhg; // at full resolution, tenths / 10
    std::array<analysis::Series, kReadoutCount> readouts; // by arrival, in the readout's unit

    const analysis::Series& readout(Readout r) const { return readouts[readoutIndex(r)]; }
};

// Hands the decoder's output on with the time of the read it came in, and
// the waveform at the full resolution the wire carries.
class CaptureSink final : public TelemetrySink {
public:
    explicit CaptureSink(Capture& capture)
        : capture_(capture)
    {
    }

    void setDecoder(const Decoder* decoder) { decoder_ = decoder; }
    void setReadTime(double s) { readS_ = s; }
    void setByte(std::uint8_t byte) { byte_ = byte; }

    void showReadout(Readout readout, const QString& text) override
    {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            capture_.readouts[readoutIndex(readout)].append(readS_, value);
    }

    void plotSample(int) override
    {
        // The sample as sent, before the decoder rounds it for the chart.
        const DecoderState& s = decoder_->state();
        const int tenths = byte_ + s.HighPart128 + s.HighPart256 + s.HighPart512;
        capture_.waveformArrivalS.push_back(readS_);
        capture_.waveformMmhg.push_back(tenths / 10.0);
    }

private:
    Capture& capture_;
    const Decoder* decoder_ = nullptr;
    double readS_ = 0;
    std::uint8_t byte_ = 0;
};

// Runs the board for `seconds`, read every 40..120 ms; `rate` 25 sends the
// board the command for 25 samples a second first.
inline Capture run(const boardsim::BoardSettings& settings, double seconds, int rate = 50, std::uint32_t seed = 1)
{
    using boardsim::SimTime;
    Capture capture;
    CaptureSink sink(capture);
    Decoder decoder(sink, QLocale::c());
    sink.setDecoder(&decoder);
    boardsim::BoardGenerator board(settings);
    if (rate == 25) {
        boardsim::Command c;
        c.action = boardsim::CommandAction::SetWaveformRate;
        c.amount = 25;
        board.handle(c);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> readEveryMs(40, 120);
    boardsim::Bytes bytes;
    for (SimTime t{0}; t < SimTime(static_cast<SimTime::rep>(seconds * 1e6));) {
        t += SimTime(readEveryMs(random) * 1000);
        bytes.clear();
        board.generateUntil(t, bytes);
        sink.setReadTime(static_cast<double>(t.count()) / 1e6);
        for (const std::uint8_t b : bytes) {
            sink.setByte(b);
            decoder.feed(b);
        }
    }
    return capture;
}

// The waveform on the board's sample clock, as the analysis wants it.
inline analysis::Series waveformOnBoardClock(const Capture& c, int rate = 50)
{
    analysis::ClockOptions options;
    options.initialSamplesPerSecond = rate;
    analysis::Series s;
    s.t = analysis::rebuildSampleClock(c.waveformArrivalS, {}, options).times;
    s.v = c.waveformMmhg;
    return s;
}

} // namespace simbench
