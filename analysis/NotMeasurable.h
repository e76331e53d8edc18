#pragma once
// Why a measurement gives no figure. A wrong number that looks right is worse
// than none, so every measurement that cannot stand on the data says so: a
// cause a script can test (its key, as the JSON writes it) and a sentence for
// the person who signs the report, with the figures that led to it.

#include <QString>

namespace analysis {

enum class Unmeasurable {
    NoSamples, // nothing in the range to measure
    TooShort, // the range is too short for the measurement to mean something
    LostInNoise, // the change looked for is no bigger than the noise
    NoBreathing, // the waveform does not breathe: a steady gas, gas steps
    IrregularBreaths, // the crossings come at no steady pace
    NotOneLevel, // the signal does not hold one level (a square wave, a step)
    NotSettled, // still moving at the end of the range
    NotSteady, // the range holds no steady gas to judge accuracy on
    NoReference, // a % reference without the pressure to turn it into mmHg
};

// "noSamples", "tooShort", ...
QString unmeasurableKey(Unmeasurable cause);

struct NotMeasurable {
    Unmeasurable cause = Unmeasurable::NoSamples;
    QString reason; // a sentence without the leading "not measurable: "

    // "not measurable: " and the reason, as the panel and the report show it.
    QString text() const { return QStringLiteral("not measurable: ") + reason; }
};

} // namespace analysis
