#pragma once
// The board's settings as the program last set them: the waveform rate and
// sample flow as their labels read, and the N2O and O2 compensation items.
// The session owns them and changes them; a view only shows them. The
// board acknowledges nothing, so this is what was sent, not what it holds.

#include <QString>

struct BoardSettings {
    QString waveformRate = QStringLiteral("50"); // Hz, the Speed label
    QString sampleFlow = QStringLiteral("100"); // ml/min, the Flow label
    QString n2o; // the N2O list's item, empty until set
    QString o2;
};
