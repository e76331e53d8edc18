/*
 * Decodes the board's bytes one at a time. A header byte sets the current channel and three high
 * parts. A data byte becomes a reading, a waveform sample or a text character, according to its
 * channel's route in kChannelTable. Each chunk's time is stored first, so everything decoded from
 * that chunk carries it. A text channel's header clears and opens its text; the next header, or
 * finish(), hands the text on as completed.
 */
#include "telemetry/Decoder.h"

#include "protocol/ChannelTable.h"
#include "protocol/WireFormat.h"

Decoder::Decoder(ReadingConsumer& out)
    : out_(out)
{
}

void Decoder::feed(QByteArrayView bytes, std::int64_t timeMs)
{
    timeMs_ = timeMs;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (wire::isHeader(byte))
            onHeader(byte);
        else
            onData(byte);
    }
}

void Decoder::feed(std::uint8_t byte, std::int64_t timeMs)
{
    feed(QByteArrayView(reinterpret_cast<const char*>(&byte), 1), timeMs);
}

void Decoder::finish(std::int64_t timeMs)
{
    timeMs_ = timeMs;
    completeOpenText();
}

// Clears state, counters and texts without completing the open text, so no textCompleted is sent
// for it.
void Decoder::reset()
{
    state_ = DecoderState{};
    headers_ = 0;
    openText_.reset();
    status_.clear();
    error_.clear();
    statusDropped_ = 0;
    errorDropped_ = 0;
}

bool Decoder::isFresh() const
{
    const DecoderState initial;
    return headers_ == 0 && state_.CurrentChannel == initial.CurrentChannel && state_.HighPart128 == 0
        && state_.HighPart256 == 0 && state_.HighPart512 == 0 && !openText_ && status_.isEmpty() && error_.isEmpty();
}

void Decoder::completeOpenText()
{
    if (!openText_)
        return;
    // Clearing openText_ here means each text is completed only once, by whichever comes first: a
    // header or finish().
    const Readout readout = *std::exchange(openText_, std::nullopt);
    out_.textCompleted(readout, textFor(readout), timeMs_);
}

void Decoder::onHeader(std::uint8_t byte)
{
    ++headers_;
    // Any header ends the text before it.
    completeOpenText();

    const wire::Header h = wire::parseHeader(byte);
    state_.CurrentChannel = h.channel;
    state_.HighPart256 = static_cast<std::int16_t>(h.high256);
    state_.HighPart512 = static_cast<std::int16_t>(h.high512);
    state_.HighPart128 = static_cast<std::int16_t>(h.high128);

    // The route decides whether this header opens a text; other kinds only change the state set
    // above.
    const ChannelRoute& route = kChannelTable[h.channel];
    if (route.kind == ChannelKind::Text) {
        QString& text = textFor(route.readout);
        text.clear();
        droppedFor(route.readout) = 0;
        openText_ = route.readout;
        out_.textChanged(route.readout, text, timeMs_);
    }
}

void Decoder::onData(std::uint8_t byte)
{
    const ChannelRoute& route = kChannelTable[state_.CurrentChannel];
    // Arithmetic example: data byte 100 with high parts 128, 0 and 0 gives 228.
    const int value = byte + state_.HighPart128 + state_.HighPart256 + state_.HighPart512;

    switch (route.kind) {
    case ChannelKind::Ignored: return;
    case ChannelKind::Tenths:
    case ChannelKind::Whole: out_.reading(Reading{route.readout, value, timeMs_}); return;
    case ChannelKind::Waveform: out_.waveform(WaveformSample{value, timeMs_}); return;
    case ChannelKind::Text: {
        QString& text = textFor(route.readout);
        // The first data byte after a header only makes the text non-empty.
        if (text.isEmpty()) {
            text = QStringLiteral(" ");
        } else if (text.size() < kKeptTextChars) {
            text.append(textCharacter(byte));
        } else {
            ++droppedFor(route.readout); // nothing shown changes
            return;
        }
        out_.textChanged(route.readout, text, timeMs_);
        return;
    }
    }
}

QString Decoder::tenthsText(int value, QChar decimalPoint)
{
    // Integer division splits off the tenth: 7 gives "0" and a tenth of 7, so "0.7".
    QString text = QString::number(value / 10);
    if (const int tenth = value % 10; tenth != 0) {
        text.append(decimalPoint);
        text.append(QChar(u'0' + tenth));
    }
    return text;
}

int Decoder::roundedTenths(int value)
{
    const int whole = value / 10;
    const int rest = value % 10;
    // Half rounds to the even neighbour: 125 gives 12, 135 gives 14, and 127 gives 13.
    if (rest > 5 || (rest == 5 && whole % 2 == 1))
        return whole + 1;
    return whole;
}

QChar Decoder::textCharacter(std::uint8_t byte)
{
    // Data bytes are 0..128; 0..127 are ASCII, 128 is the euro sign in the
    // Windows-1252 code page the board's texts are written in.
    if (byte == 128)
        return QChar(0x20AC);
    return QChar(byte);
}
