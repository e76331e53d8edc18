#pragma once
// Writes the CSV of decoded values from the reading events of a run, the
// same whether they come live from the session or from a capture being
// exported: that is what makes an export byte for byte the CSV recorded
// with it. It decodes nothing itself.
//
// One row per event:
//   time_s,wall_time,readout,value,unit,text
//   12.345,2026-12-13T03:17:44.123Z,etco2,38.5,mmHg,
// time_s is the event's time since the recording's start with three
// decimals, wall_time the start's wall clock plus that time, in UTC, ISO 8601
// with milliseconds. Readout names and units are those of the readout table
// (protocol/ReadoutTable.h). Numbers go in `value`, always with '.' as the
// decimal point, waveform samples included (in tenths: 38.5). Texts go in
// `text`: status and error, command for what the program sent, marker for
// what the operator marked. A Status or Error text is written once it is
// complete, when the next header ends it, with that header's time; one still
// open when the recording stops is written by finish(). A text whose header
// came before this writer started is not written: it would be cut.

#include "telemetry/ReadingConsumer.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// A readout's name and unit as its number rows write them.
struct CsvRowFragments;

class CsvRecorder final : public ReadingConsumer {
public:
    // `startWallMs`: the wall clock at the recording's start; `originMs`:
    // the same moment on the events' clock.
    explicit CsvRecorder(qint64 startWallMs, std::int64_t originMs = 0);

    static QByteArray headerRow();

    void reading(const Reading& reading) override;
    void waveform(const WaveformSample& sample) override;
    void textChanged(Readout readout, const QString& text, std::int64_t timeMs) override;
    void textCompleted(Readout readout, const QString& text, std::int64_t timeMs) override;
    void commandSent(const QByteArray& command, std::int64_t timeMs) override;
    void markerSet(const QString& text, std::int64_t timeMs) override;

    // Writes a Status or Error text that no header has ended yet, at `timeMs`.
    void finish(std::int64_t timeMs);

    // The rows so far; the owner takes them (and clears this) when it likes.
    QByteArray& out() { return out_; }

private:
    // Room for the time prefix (at most 40 bytes).
    static constexpr qsizetype kPrefixBytes = 64;

    void setTime(std::int64_t timeMs);
    void updateTimePrefix();
    void appendTextRow(QByteArrayView readout, QStringView text);
    void appendNumberRow(const CsvRowFragments& readout, int value, bool tenths);
    static char* writeDecimal(char* at, std::uint64_t value);
    static char* writeMillis(char* at, unsigned ms);

    qint64 startWallMs_;
    std::int64_t originMs_;
    QByteArray out_;
    // "time_s,wall_time," of the event being written, made when first needed.
    std::array<char, kPrefixBytes> prefix_ {};
    qsizetype prefixSize_ = 0;
    std::uint64_t prefixTime_ = 0;
    bool prefixValid_ = false;
    std::uint64_t recordTime_ = 0; // ms since the start
    // "YYYY-MM-DDTHH:MM:SS" of the last second written.
    QByteArray secondText_;
    qint64 second_ = 0;
    bool secondValid_ = false;
    // The text whose header this writer saw and that is not complete yet,
    // with a copy of it kept one character at a time.
    std::optional<Readout> pendingText_;
    QString pending_;
};
