#pragma once
// The board's settings as typed values, with the label each one shows as and
// the command text that sets it (protocol/CommandTexts.h). The session holds
// what it last set (BoardSettings) and a view only shows the labels. The
// board acknowledges nothing, so this is what was sent, not what it holds.

#include <QByteArray>
#include <QString>

#include <optional>

// The pump's sample flow, ml/min; the Sample Rate button steps 100, 150, 60.
enum class SampleFlow {
    Ml100,
    Ml150,
    Ml60,
};
// The waveform's rate, Hz; the Graph Speed button toggles 50 and 25.
enum class WaveformRate {
    Hz50,
    Hz25,
};

SampleFlow nextSampleFlow(SampleFlow flow);
WaveformRate nextWaveformRate(WaveformRate rate);
// "100", as the Flow label reads.
QString labelOf(SampleFlow flow);
// "50", as the Speed label reads.
QString labelOf(WaveformRate rate);
QByteArray commandFor(SampleFlow flow);
QByteArray commandFor(WaveformRate rate);

// A gas compensation, in whole tens of percent: the board takes one digit.
// N2O goes from 0 to 80 %, O2 from 20 to 90 %.
struct N2oCompensation {
    int percent = 0;
    friend bool operator==(N2oCompensation, N2oCompensation) = default;
};
struct O2Compensation {
    int percent = 20;
    friend bool operator==(O2Compensation, O2Compensation) = default;
};

// A list item ("30%") as a compensation; nothing for any other text.
std::optional<N2oCompensation> n2oFromItem(const QString& item);
std::optional<O2Compensation> o2FromItem(const QString& item);
// The list's item for a compensation: "30%".
QString itemOf(N2oCompensation n2o);
QString itemOf(O2Compensation o2);
QByteArray commandFor(N2oCompensation n2o);
QByteArray commandFor(O2Compensation o2);

struct BoardSettings {
    WaveformRate waveformRate = WaveformRate::Hz50;
    SampleFlow sampleFlow = SampleFlow::Ml100;
    std::optional<N2oCompensation> n2o; // unset until the list shows a choice
    std::optional<O2Compensation> o2;
};

// What the board is set to at start-up, by its own start-up commands.
inline constexpr WaveformRate kStartUpWaveformRate = WaveformRate::Hz50;
inline constexpr SampleFlow kStartUpSampleFlow = SampleFlow::Ml100;
inline constexpr N2oCompensation kStartUpN2o{0};
inline constexpr O2Compensation kStartUpO2{20};
