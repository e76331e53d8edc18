#include "telemetry/ReadoutTable.h"

void ReadoutTable::showReadout(Readout readout, const QString& text)
{
    const auto i = static_cast<std::size_t>(readout);
    // A deep copy, so the decoder's own text never becomes shared.
    texts_[i] = QString(text.constData(), text.size());
    ++updates_[i];
}

void ReadoutTable::plotSample(int value)
{
    samples_.push_back(value);
}
