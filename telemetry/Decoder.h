#pragma once
// Turns the board's byte stream into readout texts and waveform samples.
// Plain byte-at-a-time state machine; it never resynchronises and never
// reports anything, exactly like the board's own framing allows.

#include "telemetry/DecoderState.h"
#include "telemetry/TelemetrySink.h"

#include <QByteArrayView>
#include <QLocale>
#include <QString>

#include <cstdint>

class Decoder {
public:
    // Decimal texts use the decimal separator of `locale`.
    explicit Decoder(TelemetrySink& sink, const QLocale& locale = QLocale());

    void feed(std::uint8_t byte);
    void feed(QByteArrayView bytes);

    const DecoderState& state() const { return state_; }

    // The Status and Error texts keep at most this many characters: far
    // more than any label can show (ReadoutLabel::kShownChars), so memory
    // stays flat however long the board keeps a text growing. The sink sees
    // each text as kept here: it changes with every character up to the
    // bound and is not handed on again until the next header clears it.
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
    QString& textFor(Readout readout) { return readout == Readout::Status ? status_ : error_; }
    quint64& droppedFor(Readout readout) { return readout == Readout::Status ? statusDropped_ : errorDropped_; }

    TelemetrySink& sink_;
    DecoderState state_;
    QChar decimalPoint_;
    QString status_;
    QString error_;
    quint64 statusDropped_ = 0;
    quint64 errorDropped_ = 0;
};
