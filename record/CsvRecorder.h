#pragma once
// Turns the records of a capture into the CSV of decoded values, the same
// whether the records come live from the recorder or from a capture file:
// that is what makes an export byte for byte the CSV recorded with it.
//
// One row per decoded value:
//   time_s,wall_time,readout,value,unit,text
//   12.345,2026-12-13T03:17:44.123Z,etco2,38.5,mmHg,
// time_s is the record's time since the start with three decimals,
// wall_time the start's wall clock plus that time, in UTC, ISO 8601 with
// milliseconds. Numbers go in `value`, always with '.' as the decimal point;
// texts (status, error, and command for what the program sent) go in
// `text`. A Status or Error text is written once it is complete, when the
// next header byte ends it, with the time of the record holding that
// header; one still open at the end is written by finish() with the time
// of the last record. Its length is the decoder's bound.

#include "record/CaptureFormat.h"
#include "telemetry/Decoder.h"
#include "telemetry/TelemetrySink.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <optional>

class CsvRecorder final : private TelemetrySink {
public:
    explicit CsvRecorder(qint64 startWallMs);

    static QByteArray headerRow();

    // Appends the rows for one record to out().
    void add(const capture::Record& record);
    // Writes a Status or Error text that no header has ended yet.
    void finish();

    // The rows so far; the owner takes them (and clears this) when it likes.
    QByteArray& out() { return out_; }

private:
    void showReadout(Readout readout, const QString& text) override;
    void plotSample(int value) override;
    // "name," and ",unit,\r\n" of a readout's number rows.
    struct RowFragments {
        QByteArray readout;
        QByteArray tail;
    };
    // Room for the longest number row: prefix (about 45), name, number, unit.
    static constexpr qsizetype kNumberRowBytes = 128;

    void updateTimePrefix();
    void beginRow(const char* readout);
    void appendNumberRow(QByteArrayView readout, QByteArrayView number, QByteArrayView tail);
    static char* writeDecimal(char* at, std::uint32_t value);
    static char* writeMillis(char* at, unsigned ms);
    void writePendingText();

    qint64 startWallMs_;
    Decoder decoder_;
    std::array<RowFragments, static_cast<std::size_t>(Readout::Count)> fragments_;
    QByteArray out_;
    // "time_s,wall_time," of the record being added, made when first needed.
    QByteArray timePrefix_;
    std::uint32_t prefixTime_ = 0;
    bool prefixValid_ = false;
    std::uint32_t recordTime_ = 0;
    // "YYYY-MM-DDTHH:MM:SS" of the last second written.
    QByteArray secondText_;
    qint64 second_ = 0;
    bool secondValid_ = false;
    std::optional<Readout> pendingText_;
};
