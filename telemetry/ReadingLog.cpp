/*
 * Records each reading-consumer event into ReadingLog's state. Numeric readings and text changes
 * replace the readout's text and add one to its update count, and waveform samples are stored in
 * tenths. Every event goes through note, which writes a "time kind what" line only while
 * keepEvents is on. chartSamples builds the chart's whole-number view from the stored tenths on
 * each call, so samples_ itself keeps the exact values.
 */
#include "telemetry/ReadingLog.h"

#include "protocol/ReadoutTable.h"
#include "telemetry/Decoder.h"

#include <QStringList>

namespace {

QString nameOf(Readout readout)
{
    const std::string_view name = readoutInfo(readout).name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

// With keepEvents_ off, which is the default, the line is dropped, though callers have already
// built its text; for example, time 12, kind "reading" and what "etco2 385" give "12 reading etco2
// 385".
void ReadingLog::note(std::int64_t timeMs, QStringView kind, const QString& what)
{
    if (keepEvents_)
        events_.append(QStringLiteral("%1 %2 %3").arg(timeMs).arg(kind, what));
}

void ReadingLog::reading(const Reading& reading)
{
    const auto i = readoutIndex(reading.readout);
    // Readouts on the tenths scale are written through the Decoder's tenths formatting with '.' as
    // the decimal point; all other readouts are written as the plain integer.
    texts_[i] = readoutInfo(reading.readout).scale == ReadoutScale::Tenths ? Decoder::tenthsText(reading.value, u'.')
                                                                           : QString::number(reading.value);
    ++updates_[i];
    readings_.push_back(reading);
    note(reading.timeMs, u"reading", nameOf(reading.readout) + u' ' + QString::number(reading.value));
}

void ReadingLog::waveform(const WaveformSample& sample)
{
    samples_.push_back(sample.tenths);
    note(sample.timeMs, u"waveform", QString::number(sample.tenths));
}

void ReadingLog::textChanged(Readout readout, const QString& text, std::int64_t timeMs)
{
    const auto i = readoutIndex(readout);
    // A deep copy, so the decoder's own text never becomes shared.
    texts_[i] = QString(text.constData(), text.size());
    ++updates_[i];
    note(timeMs, u"text", nameOf(readout) + u' ' + text);
}

void ReadingLog::textCompleted(Readout readout, const QString& text, std::int64_t timeMs)
{
    // Only notes the event: texts_ and updates_ are left alone, so update counts come from reading
    // and textChanged alone.
    note(timeMs, u"completed", nameOf(readout) + u' ' + text);
}

void ReadingLog::commandSent(const QByteArray& command, std::int64_t timeMs)
{
    note(timeMs, u"command", QString::fromLatin1(command));
}

void ReadingLog::markerSet(const QString& text, std::int64_t timeMs)
{
    note(timeMs, u"marker", text);
}

// Returns a new vector on each call, the same length and order as samples_, with each value passed
// through Decoder::roundedTenths.
std::vector<int> ReadingLog::chartSamples() const
{
    std::vector<int> rounded;
    rounded.reserve(samples_.size());
    for (const int tenths : samples_)
        rounded.push_back(Decoder::roundedTenths(tenths));
    return rounded;
}
