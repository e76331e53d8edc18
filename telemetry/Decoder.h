#pragma once
// Turns the board's byte stream into readings: a value per number byte, a
// waveform sample per waveform byte, and the Status and Error texts as they
// grow. Plain byte-at-a-time state machine; it never resynchronises, exactly
// like the board's own framing allows. What it finds goes to one reading
// consumer (a ReadingFanOut for many), stamped with the time of the chunk.

#include "telemetry/DecoderState.h"
#include "telemetry/ReadingConsumer.h"

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

class Decoder {
public:
    explicit Decoder(ReadingConsumer& out);

    // The bytes of one chunk, all arrived at `timeMs`.
    void feed(QByteArrayView bytes, std::int64_t timeMs = 0);
    void feed(std::uint8_t byte, std::int64_t timeMs = 0);

    // The source has ended: a text still open is complete now.
    void finish(std::int64_t timeMs);
    // Back to the state before the first byte (a replay starts afresh).
    void reset();

    const DecoderState& state() const { return state_; }
    // Whether a decoder made just now would read what follows the same way:
    // no header seen and no text held.
    bool isFresh() const;
    // Header bytes seen since the start or the last reset.
    std::uint64_t headersSeen() const { return headers_; }

    // The Status and Error texts keep at most this many characters: far
    // more than any label can show (ReadoutLabel::kShownChars), so memory
    // stays flat however long the board keeps a text growing. Consumers see
    // each text as kept here: it changes with every character up to the
    // bound and is not handed on again until the next header ends it.
    static constexpr qsizetype kKeptTextChars = 1024;

    // The Status and Error texts as kept, until the next header of their
    // channel clears them.
    const QString& statusText() const { return status_; }
    const QString& errorText() const { return error_; }
    // Characters that arrived for the text beyond kKeptTextChars since its
    // last header (counted, not kept).
    quint64 statusCharsDropped() const { return statusDropped_; }
    quint64 errorCharsDropped() const { return errorDropped_; }

    // value / 10 in its shortest decimal form: 385 -> "38.5", 380 -> "38".
    static QString tenthsText(int value, QChar decimalPoint);
    // value / 10 rounded half to even: 385 -> 38, 395 -> 40.
    static int roundedTenths(int value);
    // The character a text-channel data byte stands for (Windows-1252 for 0..128).
    static QChar textCharacter(std::uint8_t byte);

private:
    void onHeader(std::uint8_t byte);
    void onData(std::uint8_t byte);
    void completeOpenText();
    QString& textFor(Readout readout) { return readout == Readout::Status ? status_ : error_; }
    quint64& droppedFor(Readout readout) { return readout == Readout::Status ? statusDropped_ : errorDropped_; }

    ReadingConsumer& out_;
    DecoderState state_;
    std::int64_t timeMs_ = 0;
    std::uint64_t headers_ = 0;
    // The text whose header came last; the next header completes it.
    std::optional<Readout> openText_;
    QString status_;
    QString error_;
    quint64 statusDropped_ = 0;
    quint64 errorDropped_ = 0;
};
