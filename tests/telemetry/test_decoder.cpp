// The byte step of the decoder, driven byte by byte into a log of readings:
// values, waveform samples in tenths, texts and when they are complete, and
// the time each carries.

#include "protocol/WireFormat.h"
#include "telemetry/Decoder.h"
#include "telemetry/ReadingLog.h"

#include <QTest>

Q_DECLARE_METATYPE(Readout)

namespace {

// Each int becomes one byte, so a row can write header and data bytes as plain numbers such as
// 0x85 or 128.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

} // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private slots:
    void readouts_data();
    void readouts();
    void waveform_data();
    void waveform();
    void ignoredChannelsSwallowData();
    void headerReplacesAllFields();
    void eventsCarryTheirChunksTime_data();
    void eventsCarryTheirChunksTime();
    void finishCompletesAnOpenTextOnce();
    void resetStartsAfresh();
    void wholeNumbersHaveNoGroupSeparator();
    void longTextIsKeptToItsBound_data();
    void longTextIsKeptToItsBound();
};

void TestDecoder::readouts_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<Readout>("readout");
    QTest::addColumn<QString>("text");

    QTest::newRow("data before any header is channel 0") << bytes({100}) << Readout::Etco2 << "10";
    QTest::newRow("128 is data: 128+256") << bytes({129, 128}) << Readout::Etco2 << "38.4";
    // headerReplacesAllFields shows that header bit 0 weighs 256 and bit 2 weighs 128, so 0x85
    // carries 384, data 16 makes 400, and the tenths show as 40.
    QTest::newRow("0x85: 256+128+16") << bytes({0x85, 16}) << Readout::Etco2 << "40";
    QTest::newRow("tenths below one") << bytes({5}) << Readout::Etco2 << "0.5";
    QTest::newRow("zero") << bytes({0}) << Readout::Etco2 << "0";
    // Channel 1 with all three high bits gives 896, plus data 128 reaches 1024, the top of the
    // range, shown as 102.4.
    QTest::newRow("all high parts: 1024") << bytes({0x80 | (1 << 3) | 7, 128}) << Readout::Temperature << "102.4";
    QTest::newRow("bit 1 weighs 512") << bytes({0x80 | (1 << 3) | 2, 3}) << Readout::Temperature << "51.5";
    // Pressure shows whole units: bits 0 and 2 give 384, plus 120 makes 504.
    QTest::newRow("pressure whole") << bytes({0x80 | (2 << 3) | 5, 120}) << Readout::Pressure << "504";
    QTest::newRow("second respiration value replaces first")
        << bytes({0x80 | (6 << 3), 15, 17}) << Readout::Respiration << "17";
    QTest::newRow("flowrate") << bytes({0x80 | (12 << 3), 100}) << Readout::Flowrate << "100";
    QTest::newRow("inco2") << bytes({0x80 | (13 << 3), 12}) << Readout::Inco2 << "1.2";
    QTest::newRow("fio2 209") << bytes({0x80 | (15 << 3) | 4, 81}) << Readout::Fio2 << "20.9";
    // Each data byte after one header is a value of its own; the text shows the last, 3 tenths.
    QTest::newRow("several values after one header") << bytes({0x80 | (13 << 3), 1, 2, 3}) << Readout::Inco2 << "0.3";

    // Text channels: a header empties the text, the first data byte makes it
    // a single space, each further byte appends its character.
    QTest::newRow("0x9A then X O K") << bytes({0x9A, 88, 79, 75}) << Readout::Status << " OK";
    // The second status header clears the " O" built so far.
    QTest::newRow("status header alone empties") << bytes({0x98, 88, 79, 0x98}) << Readout::Status << "";
    QTest::newRow("error header alone") << bytes({0xB8}) << Readout::Error << "";
    QTest::newRow("error one byte is a space") << bytes({0xB8, 65}) << Readout::Error << " ";
    QTest::newRow("error text") << bytes({0xB8, 0, 'E', '1'}) << Readout::Error << " E1";
    QTest::newRow("high parts do not matter for text") << bytes({0x9F, 0, 'A'}) << Readout::Status << " A";
    // Text bytes map to characters, with 128 becoming U+20AC.
    QTest::newRow("128 is the euro sign") << bytes({0x98, 0, 128}) << Readout::Status << QString::fromUtf16(u" \u20AC");
    QTest::newRow("control characters kept")
        << bytes({0x98, 0, 9, 10, 0}) << Readout::Status << QString::fromLatin1(" \t\n\0", 4);
    QTest::newRow("other channel's header keeps text")
        << bytes({0x98, 0, 'A', 0x80 | (6 << 3), 1}) << Readout::Status << " A";
}

// The log's text is checked and, for the two text channels, the decoder's own copy must match it
// too.
void TestDecoder::readouts()
{
    QFETCH(QByteArray, stream);
    QFETCH(Readout, readout);
    QFETCH(QString, text);

    ReadingLog table;
    Decoder decoder(table);
    decoder.feed(stream);
    QCOMPARE(table.text(readout), text);
    if (readout == Readout::Status)
        QCOMPARE(decoder.statusText(), text);
    if (readout == Readout::Error)
        QCOMPARE(decoder.errorText(), text);
}

void TestDecoder::waveform_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("plotted");
    // The chart takes tenths divided by ten, with halves rounded to even: 38.5 goes to 38, 39.5 to
    // 40, 1.5 to 2 and 0.5 to 0.
    QTest::newRow("385 rounds down to even") << 385 << 38;
    QTest::newRow("395 rounds up to even") << 395 << 40;
    QTest::newRow("384") << 384 << 38;
    QTest::newRow("386") << 386 << 39;
    QTest::newRow("5 goes to 0") << 5 << 0;
    QTest::newRow("15 goes to 2") << 15 << 2;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1024") << 1024 << 102;
}

void TestDecoder::waveform()
{
    QFETCH(int, value);
    QFETCH(int, plotted);
    // splitValue turns the tenths value into the high parts for a header plus one data byte, and
    // makeHeader puts those parts on the waveform channel; both must succeed for every row.
    const auto split = wire::splitValue(value);
    QVERIFY(split);
    const auto header = wire::makeHeader(wire::Waveform, split->highSum);
    QVERIFY(header);

    ReadingLog table;
    Decoder decoder(table);
    decoder.feed(*header);
    decoder.feed(split->data);
    // Handed on in tenths; the chart rounds.
    QCOMPARE(table.samples(), std::vector<int>{value});
    QCOMPARE(table.chartSamples(), std::vector<int>{plotted});
}

void TestDecoder::ignoredChannelsSwallowData()
{
    // For each channel no readout uses, 50 lands on channel 0 before any header, then the ignored
    // channel's header must make 60 and 70 vanish without touching any readout or the waveform.
    for (int channel : {4, 8, 9, 10, 11, 14}) {
        ReadingLog table;
        Decoder decoder(table);
        decoder.feed(bytes({50, 0x80 | (channel << 3), 60, 70}));
        QCOMPARE(table.text(Readout::Etco2), QStringLiteral("5"));
        QCOMPARE(table.updates(Readout::Etco2), 1);
        QVERIFY(table.samples().empty());
        for (int r = 0; r < kReadoutCount; ++r) {
            if (static_cast<Readout>(r) != Readout::Etco2)
                QCOMPARE(table.updates(static_cast<Readout>(r)), 0);
        }
    }
}

void TestDecoder::headerReplacesAllFields()
{
    ReadingLog table;
    Decoder decoder(table);
    decoder.feed(bytes({0x80 | (6 << 3) | 7}));
    QCOMPARE(decoder.state().CurrentChannel, 6);
    QCOMPARE(decoder.state().HighPart128, 128);
    QCOMPARE(decoder.state().HighPart256, 256);
    QCOMPARE(decoder.state().HighPart512, 512);
    // With header bit 0 alone only the 256 part stays, so 7 and then 8 give 263 and 264, and the
    // log keeps the last.
    decoder.feed(bytes({0x80 | (2 << 3) | 1, 7, 8}));
    QCOMPARE(decoder.state().CurrentChannel, 2);
    QCOMPARE(decoder.state().HighPart128, 0);
    QCOMPARE(decoder.state().HighPart256, 256);
    QCOMPARE(decoder.state().HighPart512, 0);
    QCOMPARE(table.text(Readout::Pressure), QStringLiteral("264"));
}

void TestDecoder::eventsCarryTheirChunksTime_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    // Each event reads time, kind, readout and value or text. In the first row 0x85 then 1 makes
    // 384 + 1 = 385 at time 10, the waveform header with its 128 bit and data 2 makes 130 at 20,
    // and the trailing pressure header alone logs nothing.
    QTest::addColumn<QStringList>("events");
    // Each chunk i arrives at time 10 * (i + 1).
    QTest::newRow("values and a sample") << QList<QByteArray>{bytes({0x85, 1}),
                                                              bytes({0x80 | (5 << 3) | 4, 2, 0x80 | (2 << 3) | 5})}
                                         << QStringList{"10 reading etco2 385", "20 waveform 130"};
    // Each change of the text carries the time of the chunk that made it, and the text completes
    // only when the respiration header arrives in chunk three, so its completion carries 30.
    QTest::newRow("a text completes at the next header, with its time")
        << QList<QByteArray>{bytes({0x98, 0, 'O'}), bytes({'K'}), bytes({0x80 | (6 << 3), 12})}
        << QStringList{"10 text status ",    "10 text status  ",        "10 text status  O",
                       "20 text status  OK", "30 completed status  OK", "30 reading respiration 12"};
    // The completion of the old error text comes before the emptied text of the same header.
    QTest::newRow("a header of the same text completes it before clearing it")
        << QList<QByteArray>{bytes({0xB8, 0}), bytes({0xB8})}
        << QStringList{"10 text error ", "10 text error  ", "20 completed error  ", "20 text error "};
    // A header with no data still leaves an empty text open, which the next header completes.
    QTest::newRow("an empty text is complete too")
        << QList<QByteArray>{bytes({0x98}), bytes({0xB8})}
        << QStringList{"10 text status ", "20 completed status ", "20 text error "};
    QTest::newRow("no text open, nothing completes")
        << QList<QByteArray>{bytes({0x80 | (6 << 3), 12}), bytes({0x80 | (1 << 3), 5})}
        << QStringList{"10 reading respiration 12", "20 reading temperature 5"};
}

void TestDecoder::eventsCarryTheirChunksTime()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, events);
    ReadingLog log;
    // keepEvents makes the log record every event as text for comparison; the decoder gets time 10
    // for the first chunk, 20 for the second, and so on.
    log.keepEvents(true);
    Decoder decoder(log);
    for (qsizetype i = 0; i < chunks.size(); ++i)
        decoder.feed(chunks[i], 10 * (i + 1));
    QCOMPARE(log.events(), events);
}

void TestDecoder::finishCompletesAnOpenTextOnce()
{
    ReadingLog log;
    log.keepEvents(true);
    Decoder decoder(log);
    decoder.feed(bytes({0x98, 0, 'A'}), 5);
    // finish completes the open text at the time it is given; the second call finds nothing open
    // and adds no event.
    decoder.finish(70);
    decoder.finish(80);
    QCOMPARE(log.events(),
             (QStringList{"5 text status ", "5 text status  ", "5 text status  A", "70 completed status  A"}));
}

void TestDecoder::resetStartsAfresh()
{
    ReadingLog log;
    Decoder decoder(log);
    QVERIFY(decoder.isFresh());
    // 0x98 and 0x85 are both headers, hence headersSeen of 2.
    decoder.feed(bytes({0x98, 0, 'A', 0x85}));
    QVERIFY(!decoder.isFresh());
    QCOMPARE(decoder.headersSeen(), std::uint64_t(2));
    decoder.reset();
    QVERIFY(decoder.isFresh());
    QVERIFY(decoder.statusText().isEmpty());
    // Data before any header is channel 0 again.
    decoder.feed(bytes({100}));
    QCOMPARE(log.text(Readout::Etco2), QStringLiteral("10"));
}

void TestDecoder::wholeNumbersHaveNoGroupSeparator()
{
    ReadingLog table;
    Decoder decoder(table);
    // Pressure at 896 + 128 = 1024 must read 1024 with no group separator, and the logged value
    // stays the plain int.
    decoder.feed(bytes({0x80 | (2 << 3) | 7, 128}));
    QCOMPARE(table.text(Readout::Pressure), QStringLiteral("1024"));
    QCOMPARE(table.readings().back().value, 1024);
}

void TestDecoder::longTextIsKeptToItsBound_data()
{
    QTest::addColumn<Readout>("readout");
    QTest::addColumn<int>("channel");
    QTest::newRow("Status") << Readout::Status << 3;
    QTest::newRow("Error") << Readout::Error << 7;
}

void TestDecoder::longTextIsKeptToItsBound()
{
    // A text that never gets its next header: the decoder keeps its start,
    // up to the bound, counts the rest, and its memory stays flat.
    QFETCH(Readout, readout);
    QFETCH(int, channel);
    // The sink counts text changes and remembers the last length, so the test sees exactly what
    // the decoder hands on.
    struct CountingSink final : ReadingConsumer {
        qsizetype lastSize = -1;
        int calls = 0;
        void reading(const Reading&) override { }
        void waveform(const WaveformSample&) override { }
        void textChanged(Readout, const QString& text, std::int64_t) override
        {
            lastSize = text.size();
            ++calls;
        }
    } sink;
    Decoder decoder(sink);
    const auto text = [&] { return readout == Readout::Status ? decoder.statusText() : decoder.errorText(); };
    const auto dropped
        = [&] { return readout == Readout::Status ? decoder.statusCharsDropped() : decoder.errorCharsDropped(); };
    const std::uint8_t header = static_cast<std::uint8_t>(0x80 | (channel << 3));
    constexpr int kMore = 200000;
    decoder.feed(header);
    // Data 0 makes the text one space; the 200000 letters that follow fill it up to
    // kKeptTextChars, and the rest are only counted.
    decoder.feed(0);
    for (int i = 0; i < kMore; ++i)
        decoder.feed(static_cast<std::uint8_t>('a' + i % 26));

    const qsizetype kept = Decoder::kKeptTextChars;
    QCOMPARE(text().size(), kept);
    // A capacity of at most twice the bound shows the dropped letters never grew the string.
    QVERIFY2(text().capacity() <= 2 * kept, qPrintable(QString::number(text().capacity())));
    // The space plus kept - 1 letters fill the bound, so 200000 - (kept - 1) are dropped, and the
    // last kept letter is letter number kept - 2.
    QCOMPARE(dropped(), quint64(kMore - (kept - 1)));
    QCOMPARE(text().back(), QChar(char16_t(u'a' + (kept - 2) % 26)));
    // The sink saw every change and nothing after the bound.
    QCOMPARE(sink.lastSize, kept);
    // One call for the header's empty text, one for the space and one for each of the kept - 1
    // letters: 1 + kept in all.
    QCOMPARE(sink.calls, 1 + int(kept));

    // The next header starts afresh.
    decoder.feed(header);
    // The header clears both the text and its dropped count.
    QVERIFY(text().isEmpty());
    QCOMPARE(dropped(), quint64(0));
    decoder.feed(bytes({0, 'O', 'K'}));
    QCOMPARE(text(), QStringLiteral(" OK"));
}

QTEST_APPLESS_MAIN(TestDecoder)
#include "test_decoder.moc"
