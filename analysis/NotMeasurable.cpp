/*
 * Maps each cause of an unmeasurable result to the stable key the JSON writes and scripts test.
 * Renaming a key changes what existing scripts see.
 */
#include "analysis/NotMeasurable.h"

namespace analysis {

QString unmeasurableKey(Unmeasurable cause)
{
    switch (cause) {
    case Unmeasurable::NoSamples: return QStringLiteral("noSamples");
    case Unmeasurable::TooShort: return QStringLiteral("tooShort");
    case Unmeasurable::LostInNoise: return QStringLiteral("lostInNoise");
    case Unmeasurable::NoBreathing: return QStringLiteral("noBreathing");
    case Unmeasurable::IrregularBreaths: return QStringLiteral("irregularBreaths");
    case Unmeasurable::NotOneLevel: return QStringLiteral("notOneLevel");
    case Unmeasurable::NotSettled: return QStringLiteral("notSettled");
    case Unmeasurable::NotSteady: return QStringLiteral("notSteady");
    case Unmeasurable::NoReference: return QStringLiteral("noReference");
    }
    // Returned for a value outside the enum, giving an empty key.
    return {};
}

} // namespace analysis
