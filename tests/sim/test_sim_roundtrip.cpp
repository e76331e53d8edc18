// The simulator's encoder against the program's decoder: whatever the encoder
// sends must read back as the same value or text, and what it cannot send it
// must say so instead of sending something else.

#include "board_sim/BoardText.h"
#include "board_sim/StreamEncoder.h"
#include "protocol/ChannelTable.h"
#include "protocol/WireFormat.h"
#include "telemetry/Decoder.h"
#include "telemetry/ReadingLog.h"

#include <QTest>

#include <cmath>

using boardsim::Bytes;
using boardsim::EncodeResult;
using boardsim::StreamEncoder;

namespace {

enum class Order {
    Ascending,
    Descending,
    Interleaved
};

// What the decoder should show for a value, worked out here rather than
// borrowed from the decoder: tenths as "38.5" or "38", whole values as they are.
QString expectedText(ChannelKind kind, int value)
{
    if (kind == ChannelKind::Whole)
        return QString::number(value);
    return value % 10 ? QString::number(value / 10.0, 'f', 1) : QString::number(value / 10);
}

// value / 10 rounded half to even (the default floating-point rounding).
int expectedSample(int value)
{
    return static_cast<int>(std::lrint(value / 10.0));
}

bool holdsInitialState(const Decoder& decoder)
{
    const DecoderState& s = decoder.state();
    return s.CurrentChannel == 0 && s.HighPart128 == 0 && s.HighPart256 == 0 && s.HighPart512 == 0;
}

int heldHighPart(const Decoder& decoder)
{
    const DecoderState& s = decoder.state();
    return s.HighPart128 + s.HighPart256 + s.HighPart512;
}

void feed(Decoder& decoder, const Bytes& bytes)
{
    for (const std::uint8_t b : bytes)
        decoder.feed(b);
}

int countHeaders(const Bytes& bytes)
{
    return static_cast<int>(std::count_if(bytes.begin(), bytes.end(), wire::isHeader));
}

} // namespace

Q_DECLARE_METATYPE(Order)
Q_DECLARE_METATYPE(boardsim::EncodeResult)

class TestSimRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void everyValueOnEveryChannel_data();
    void everyValueOnEveryChannel();
    void textsReadBack_data();
    void textsReadBack();
    void refusesWhatCannotBeSent_data();
    void refusesWhatCannotBeSent();
    void forgottenStateSendsHeaderAgain();
};

void TestSimRoundTrip::everyValueOnEveryChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Order>("order");
    for (int channel = 0; channel < wire::kChannelCount; ++channel) {
        if (kChannelTable[channel].kind == ChannelKind::Text)
            continue; // texts have their own test
        const QByteArray name = "channel " + QByteArray::number(channel);
        QTest::newRow(name + " ascending") << channel << Order::Ascending;
        QTest::newRow(name + " descending") << channel << Order::Descending;
        QTest::newRow(name + " interleaved") << channel << Order::Interleaved;
    }
}

void TestSimRoundTrip::everyValueOnEveryChannel()
{
    QFETCH(int, channel);
    QFETCH(Order, order);

    ReadingLog table;
    Decoder decoder(table);
    StreamEncoder encoder;
    const ChannelRoute route = kChannelTable[channel];
    // Interleaving with another channel forces a header before every value.
    const std::uint8_t partner = channel == wire::Pressure ? wire::Flowrate : wire::Pressure;
    const Readout partnerReadout = kChannelTable[partner].readout;

    int headers = 0;
    for (int i = 0; i <= wire::kMaxValue; ++i) {
        const int value = order == Order::Descending ? wire::kMaxValue - i : i;
        // Channel 0 values below 128 need the decoder's initial state.
        const bool reachable = channel != 0 || value >= 128 || holdsInitialState(decoder);
        const std::size_t samplesBefore = table.samples().size();

        Bytes bytes;
        const EncodeResult result = encoder.encodeValue(static_cast<std::uint8_t>(channel), value, bytes);
        if (!reachable) {
            QCOMPARE(result, EncodeResult::Unreachable);
            QVERIFY(bytes.empty());
            continue;
        }
        QCOMPARE(result, EncodeResult::Ok);
        QVERIFY(!bytes.empty());
        QVERIFY(!wire::isHeader(bytes.back()));
        headers += countHeaders(bytes);
        feed(decoder, bytes);

        QCOMPARE(int(decoder.state().CurrentChannel), channel);
        QCOMPARE(bytes.back() + heldHighPart(decoder), value);
        switch (route.kind) {
        case ChannelKind::Tenths:
        case ChannelKind::Whole: QCOMPARE(table.text(route.readout), expectedText(route.kind, value)); break;
        case ChannelKind::Waveform:
            QCOMPARE(table.samples().size(), samplesBefore + 1);
            QCOMPARE(table.chartSamples().back(), expectedSample(value));
            break;
        case ChannelKind::Ignored:
        case ChannelKind::Text: break;
        }

        if (order == Order::Interleaved) {
            const int partnerValue = wire::kMaxValue - value;
            Bytes partnerBytes;
            QCOMPARE(encoder.encodeValue(partner, partnerValue, partnerBytes), EncodeResult::Ok);
            feed(decoder, partnerBytes);
            QCOMPARE(table.text(partnerReadout), QString::number(partnerValue));
        }
    }

    // Running through the values in order needs a header only where the high
    // part changes: 8 of them, one fewer on channel 0, whose first one the
    // decoder's initial state already provides.
    if (order != Order::Interleaved)
        QCOMPARE(headers, channel == 0 ? 7 : 8);
}

void TestSimRoundTrip::textsReadBack_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("shown");

    QTest::newRow("status OK") << int(wire::Status) << QByteArray("OK") << QStringLiteral(" OK");
    QTest::newRow("calibration status") << int(wire::Status) << QByteArray("CAL 5%") << QStringLiteral(" CAL 5%");
    QTest::newRow("error with euro sign")
        << int(wire::Error) << QByteArray("Pump \xE2\x82\xAC") << QStringLiteral(" Pump \u20AC");
    QTest::newRow("euro sign alone") << int(wire::Error) << QByteArray("\xE2\x82\xAC") << QStringLiteral(" \u20AC");
    QTest::newRow("empty text clears") << int(wire::Error) << QByteArray() << QString();

    QByteArray ascii;
    QString asciiShown = QStringLiteral(" ");
    for (int c = 0; c < 128; ++c) {
        ascii.append(char(c));
        asciiShown.append(QChar(c));
    }
    QTest::newRow("every ASCII code") << int(wire::Status) << ascii << asciiShown;
}

void TestSimRoundTrip::textsReadBack()
{
    QFETCH(int, channel);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, shown);

    ReadingLog table;
    Decoder decoder(table);
    StreamEncoder encoder;
    const auto ch = static_cast<std::uint8_t>(channel);
    const Readout readout = kChannelTable[channel].readout;

    // An older text and a value on another channel come first: the new text
    // must replace the old one, not add to it.
    Bytes before;
    QCOMPARE(encoder.encodeText(ch, "OLD", before), EncodeResult::Ok);
    QCOMPARE(encoder.encodeValue(wire::Pressure, 760, before), EncodeResult::Ok);
    feed(decoder, before);

    const auto codes = boardsim::boardCodesFromUtf8(std::string_view(utf8.constData(), utf8.size()));
    QVERIFY(codes);
    Bytes bytes;
    QCOMPARE(encoder.encodeText(ch, *codes, bytes), EncodeResult::Ok);
    feed(decoder, bytes);

    QCOMPARE(table.text(readout), shown);
    QCOMPARE(readout == Readout::Status ? decoder.statusText() : decoder.errorText(), shown);
    QCOMPARE(table.text(Readout::Pressure), QStringLiteral("760"));
}

void TestSimRoundTrip::refusesWhatCannotBeSent_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text"); // sent as a text when not empty
    QTest::addColumn<bool>("afterOtherChannel");
    QTest::addColumn<EncodeResult>("expected");

    QTest::newRow("value above 1024") << 5 << 1025 << QByteArray() << false << EncodeResult::OutOfRange;
    QTest::newRow("negative value") << 12 << -1 << QByteArray() << false << EncodeResult::OutOfRange;
    QTest::newRow("channel 16") << 16 << 10 << QByteArray() << false << EncodeResult::OutOfRange;
    QTest::newRow("etCO2 below 128 after another channel")
        << 0 << 127 << QByteArray() << true << EncodeResult::Unreachable;
    QTest::newRow("etCO2 0 after another channel") << 0 << 0 << QByteArray() << true << EncodeResult::Unreachable;
    QTest::newRow("character code above 128") << 3 << 0 << QByteArray("A\x81") << false << EncodeResult::OutOfRange;
    QTest::newRow("text on channel 0") << 0 << 0 << QByteArray("OK") << false << EncodeResult::Unreachable;
}

void TestSimRoundTrip::refusesWhatCannotBeSent()
{
    QFETCH(int, channel);
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QFETCH(bool, afterOtherChannel);
    QFETCH(EncodeResult, expected);

    ReadingLog table;
    Decoder decoder(table);
    StreamEncoder encoder;
    Bytes bytes;
    if (afterOtherChannel) {
        QCOMPARE(encoder.encodeValue(wire::Flowrate, 100, bytes), EncodeResult::Ok);
        feed(decoder, bytes);
        bytes.clear();
    }

    const auto ch = static_cast<std::uint8_t>(channel);
    const EncodeResult result
        = text.isEmpty() ? encoder.encodeValue(ch, value, bytes) : encoder.encodeText(ch, text.toStdString(), bytes);
    QCOMPARE(result, expected);
    QVERIFY(bytes.empty());

    // A refusal leaves the encoder's idea of the decoder intact.
    QCOMPARE(encoder.encodeValue(wire::Etco2, 385, bytes), EncodeResult::Ok);
    feed(decoder, bytes);
    QCOMPARE(table.text(Readout::Etco2), QStringLiteral("38.5"));
}

void TestSimRoundTrip::forgottenStateSendsHeaderAgain()
{
    // A reader that opens the line mid-stream has a fresh decoder: after the
    // simulator forgets what the old reader's decoder held, the very next
    // bytes must read correctly on their own.
    StreamEncoder encoder;
    Bytes earlier;
    QCOMPARE(encoder.encodeValue(wire::Waveform, 380, earlier), EncodeResult::Ok);
    encoder.forgetDecoderState();

    Bytes later;
    QCOMPARE(encoder.encodeValue(wire::Waveform, 381, later), EncodeResult::Ok);
    QCOMPARE(countHeaders(later), 1);

    ReadingLog table;
    Decoder decoder(table);
    feed(decoder, later);
    QCOMPARE(table.chartSamples(), std::vector<int>{38});
    QVERIFY(table.text(Readout::Etco2).isEmpty());
}

QTEST_GUILESS_MAIN(TestSimRoundTrip)
#include "test_sim_roundtrip.moc"
