#include "telemetry/Decoder.h"

#include "protocol/ChannelTable.h"
#include "protocol/WireFormat.h"

Decoder::Decoder(TelemetrySink& sink, const QLocale& locale)
    : sink_(sink)
{
    // Qt gives the separator as a string; every locale we know uses one
    // UTF-16 unit for it.
    const QString point = locale.decimalPoint();
    decimalPoint_ = point.isEmpty() ? QChar(u'.') : point.front();
}

void Decoder::feed(QByteArrayView bytes)
{
    for (const char c : bytes)
        feed(static_cast<std::uint8_t>(c));
}

void Decoder::feed(std::uint8_t byte)
{
    if (wire::isHeader(byte))
        onHeader(byte);
    else
        onData(byte);
}

void Decoder::onHeader(std::uint8_t byte)
{
    const wire::Header h = wire::parseHeader(byte);
    state_.CurrentChannel = h.channel;
    state_.HighPart256 = static_cast<std::int16_t>(h.high256);
    state_.HighPart512 = static_cast<std::int16_t>(h.high512);
    state_.HighPart128 = static_cast<std::int16_t>(h.high128);

    const ChannelRoute& route = kChannelTable[h.channel];
    if (route.kind == ChannelKind::Text) {
        QString& text = textFor(route.readout);
        text.clear();
        droppedFor(route.readout) = 0;
        sink_.showReadout(route.readout, text);
    }
}

void Decoder::onData(std::uint8_t byte)
{
    const ChannelRoute& route = kChannelTable[state_.CurrentChannel];
    const int value = byte + state_.HighPart128 + state_.HighPart256 + state_.HighPart512;

    switch (route.kind) {
    case ChannelKind::Ignored: return;
    case ChannelKind::Tenths: sink_.showReadout(route.readout, tenthsText(value, decimalPoint_)); return;
    case ChannelKind::Whole: sink_.showReadout(route.readout, QString::number(value)); return;
    case ChannelKind::Waveform: sink_.plotSample(roundedTenths(value)); return;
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
        sink_.showReadout(route.readout, text);
        return;
    }
    }
}

QString Decoder::tenthsText(int value, QChar decimalPoint)
{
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
