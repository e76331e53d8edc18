// The CSV of decoded values, written from the reading events of a chunk
// pipeline fed with capture records: its rows for a known stream, a row per
// readout as the readout table names it, markers, its times across
// millisecond, second, day and year boundaries, when a Status or
// Error text is written, how texts from the board are made safe for a
// spreadsheet, and that it reads back the same under any locale.

#include "protocol/ChannelTable.h"
#include "record/CapturePlayback.h"
#include "record/CsvRecorder.h"
#include "record/CsvText.h"
#include "tests/record/CaptureBytes.h"
#include "tests/record/CsvParse.h"
#include "tests/support/StreamWriter.h"

#include <QTest>

class TestCsvRows : public QObject {
    Q_OBJECT
private slots:
    void rowsOfAKnownStream();
    void everyReadoutIsNamedAsTheTableSays();
    void markersAreRows();
    void aTextStartedBeforeTheWriterIsNotWritten();
    void timesAcrossBoundaries_data();
    void timesAcrossBoundaries();
    void textIsWrittenWhenTheNextHeaderEndsIt();
    void textFields_data();
    void textFields();
    void readsBackUnderAGermanLocale();
};

namespace {

constexpr qint64 kStart = 1'765'000'000'000; // 2025-12-06T05:46:40Z

// The records through a pipeline whose only consumer is the CSV, as an export runs.
QByteArray rowsOf(std::initializer_list<capture::Record> records, qint64 startWallMs = kStart)
{
    ChunkPipeline pipeline;
    CsvRecorder rows(startWallMs);
    pipeline.addReadingConsumer(rows);
    std::int64_t last = 0;
    for (const capture::Record& record : records) {
        playRecord(pipeline, record);
        last = record.timeMs;
    }
    pipeline.finish(last);
    rows.finish(last);
    return rows.out();
}

capture::Record in(std::uint32_t timeMs, QByteArrayView bytes)
{
    return {capture::Direction::In, timeMs, bytes};
}

} // namespace

void TestCsvRows::rowsOfAKnownStream()
{
    QByteArray first;
    StreamWriter board(first);
    board.value(wire::Etco2, 385);
    board.value(wire::Waveform, 395);
    board.value(wire::Temperature, 352);
    QByteArray second;
    StreamWriter more(second);
    more.value(wire::Pressure, 760);
    more.value(wire::Respiration, 15);
    more.value(wire::Fio2, 210);
    more.value(wire::Inco2, 5);
    more.value(wire::Flowrate, 100);

    const QByteArray csv = rowsOf({in(0, first), {capture::Direction::Out, 1500, "f1"}, in(61'234, second)});
    QCOMPARE(CsvRecorder::headerRow(), QByteArray("time_s,wall_time,readout,value,unit,text\r\n"));
    QCOMPARE(csv,
             QByteArray("0.000,2025-12-06T05:46:40.000Z,etco2,38.5,mmHg,\r\n"
                        "0.000,2025-12-06T05:46:40.000Z,waveform,39.5,chart,\r\n"
                        "0.000,2025-12-06T05:46:40.000Z,temperature,35.2,\xC2\xB0"
                        "C,\r\n"
                        "1.500,2025-12-06T05:46:41.500Z,command,,,f1\r\n"
                        "61.234,2025-12-06T05:47:41.234Z,pressure,760,mmHg,\r\n"
                        "61.234,2025-12-06T05:47:41.234Z,respiration,15,bpm,\r\n"
                        "61.234,2025-12-06T05:47:41.234Z,fio2,21,%,\r\n"
                        "61.234,2025-12-06T05:47:41.234Z,inco2,0.5,mmHg,\r\n"
                        "61.234,2025-12-06T05:47:41.234Z,flow,100,,\r\n"));
}

void TestCsvRows::everyReadoutIsNamedAsTheTableSays()
{
    // A value (or a text) of every readout: each row names it and gives its
    // unit as the readout table does, and only the documented columns.
    QByteArray stream;
    StreamWriter board(stream);
    for (const ReadoutInfo& info : kReadoutTable) {
        if (info.kind == ReadoutKind::Text)
            continue;
        board.value(channelOf(info.readout), 205);
    }
    board.text(wire::Status, "S");
    board.text(wire::Error, "E");
    board.value(wire::Waveform, 205);
    const QList<QStringList> rows = parseCsv(CsvRecorder::headerRow() + rowsOf({in(5, stream)}));
    QCOMPARE(rows.first(), QStringList({"time_s", "wall_time", "readout", "value", "unit", "text"}));
    QSet<QString> seen;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        QCOMPARE(row.size(), 6);
        seen.insert(row.at(2));
        if (row.at(2) == QLatin1String(kWaveformInfo.name.data(), kWaveformInfo.name.size())) {
            QCOMPARE(row.at(3), QStringLiteral("20.5"));
            QCOMPARE(row.at(4), QStringLiteral("chart"));
            continue;
        }
        const auto info = std::find_if(kReadoutTable.begin(), kReadoutTable.end(), [&](const ReadoutInfo& r) {
            return row.at(2) == QLatin1String(r.name.data(), r.name.size());
        });
        QVERIFY2(info != kReadoutTable.end(), qPrintable(row.at(2)));
        QCOMPARE(row.at(4), QString::fromUtf8(info->unit.data(), info->unit.size()));
        if (info->kind == ReadoutKind::Number)
            QCOMPARE(row.at(3), info->scale == ReadoutScale::Tenths ? QStringLiteral("20.5") : QStringLiteral("205"));
        else
            QVERIFY(row.at(3).isEmpty());
    }
    QCOMPARE(seen.size(), kReadoutCount + 1);
}

void TestCsvRows::markersAreRows()
{
    ChunkPipeline pipeline;
    CsvRecorder rows(kStart, 1000);
    pipeline.addReadingConsumer(rows);
    pipeline.markerSet(QStringLiteral("step, 5%"), 3500);
    pipeline.markerSet(QString(), 3600);
    QCOMPARE(rows.out(),
             QByteArray("2.500,2025-12-06T05:46:42.500Z,marker,,,\"step, 5%\"\r\n"
                        "2.600,2025-12-06T05:46:42.600Z,marker,,,\r\n"));
}

void TestCsvRows::aTextStartedBeforeTheWriterIsNotWritten()
{
    // A writer added to a running pipeline (a recording started mid-text)
    // never writes the cut text it did not see begin; the next one it does.
    ChunkPipeline pipeline;
    pipeline.receive(QByteArray("\x98\x00"
                                "AB",
                                4),
                     0);
    CsvRecorder rows(kStart);
    pipeline.addReadingConsumer(rows);
    pipeline.receive(QByteArray("CD"), 10);
    pipeline.receive(QByteArray("\x98\x00X\xB0", 4), 20);
    rows.finish(30);
    QCOMPARE(rows.out(), QByteArray("0.020,2025-12-06T05:46:40.020Z,status,,, X\r\n"));
}

void TestCsvRows::timesAcrossBoundaries_data()
{
    QTest::addColumn<qint64>("startWallMs");
    QTest::addColumn<QList<std::uint32_t>>("times");
    QTest::addColumn<QByteArray>("expected"); // "time_s,wall_time" of each row

    QTest::newRow("milliseconds of one second")
        << kStart << QList<std::uint32_t>{0, 0, 1, 998}
        << QByteArray("0.000,2025-12-06T05:46:40.000Z 0.000,2025-12-06T05:46:40.000Z "
                      "0.001,2025-12-06T05:46:40.001Z 0.998,2025-12-06T05:46:40.998Z");
    QTest::newRow("next second") << kStart + 998 << QList<std::uint32_t>{0, 1, 2, 1001}
                                 << QByteArray("0.000,2025-12-06T05:46:40.998Z 0.001,2025-12-06T05:46:40.999Z "
                                               "0.002,2025-12-06T05:46:41.000Z 1.001,2025-12-06T05:46:41.999Z");
    QTest::newRow("next day") << qint64(1'765'065'599'999) << QList<std::uint32_t>{0, 1}
                              << QByteArray("0.000,2025-12-06T23:59:59.999Z 0.001,2025-12-07T00:00:00.000Z");
    QTest::newRow("next year") << qint64(1'798'761'599'500) << QList<std::uint32_t>{499, 500, 86'400'500}
                               << QByteArray("0.499,2026-12-31T23:59:59.999Z 0.500,2027-01-01T00:00:00.000Z "
                                             "86400.500,2027-01-02T00:00:00.000Z");
    QTest::newRow("before 1970") << qint64(-1500) << QList<std::uint32_t>{0, 499, 500, 1500}
                                 << QByteArray("0.000,1969-12-31T23:59:58.500Z 0.499,1969-12-31T23:59:58.999Z "
                                               "0.500,1969-12-31T23:59:59.000Z 1.500,1970-01-01T00:00:00.000Z");
    QTest::newRow("last millisecond a record can have")
        << kStart << QList<std::uint32_t>{4'294'967'295u} << QByteArray("4294967.295,2026-01-24T22:49:27.295Z");
}

void TestCsvRows::timesAcrossBoundaries()
{
    QFETCH(qint64, startWallMs);
    QFETCH(QList<std::uint32_t>, times);
    QFETCH(QByteArray, expected);

    // A command row and a number row at each time, as both kinds share the time.
    QByteArray value;
    StreamWriter(value).value(wire::Respiration, 15);
    ChunkPipeline pipeline;
    CsvRecorder rows(startWallMs);
    pipeline.addReadingConsumer(rows);
    QByteArray wanted;
    const QList<QByteArray> prefixes = expected.split(' ');
    QCOMPARE(prefixes.size(), times.size());
    for (qsizetype i = 0; i < times.size(); ++i) {
        playRecord(pipeline, {capture::Direction::Out, times[i], "f1"});
        playRecord(pipeline, in(times[i], value));
        wanted += prefixes[i] + ",command,,,f1\r\n" + prefixes[i] + ",respiration,15,bpm,\r\n";
    }
    QCOMPARE(rows.out(), wanted);
}

void TestCsvRows::textIsWrittenWhenTheNextHeaderEndsIt()
{
    QByteArray status;
    StreamWriter(status).text(wire::Status, "WARM");
    QByteArray error;
    StreamWriter(error).text(wire::Error, "E1");
    QByteArray afterError;
    StreamWriter(afterError).value(wire::Respiration, 12);

    // "WA" then "RM" in two records: one row, when the Error header ends it,
    // with that record's time; Error is still open at the end and written
    // by finish() with the last record's time.
    const QByteArray csv = rowsOf({in(10, status.first(3)), in(20, status.sliced(3)), in(30, error),
                                   in(40, QByteArray("\xB0") + afterError), in(50, "\x03")});
    QCOMPARE(csv,
             QByteArray("0.030,2025-12-06T05:46:40.030Z,status,,, WARM\r\n"
                        "0.040,2025-12-06T05:46:40.040Z,error,,, E1\r\n"
                        "0.040,2025-12-06T05:46:40.040Z,respiration,12,bpm,\r\n"
                        "0.050,2025-12-06T05:46:40.050Z,respiration,3,bpm,\r\n"));

    // A header with no data after it leaves the text empty, and that is written too.
    const QByteArray empty = rowsOf({in(0, QByteArray("\x98\xB8", 2))});
    QCOMPARE(empty,
             QByteArray("0.000,2025-12-06T05:46:40.000Z,status,,,\r\n"
                        "0.000,2025-12-06T05:46:40.000Z,error,,,\r\n"));
}

void TestCsvRows::textFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    // What a CSV reader gets back: the text, control characters as their pictures.
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, const QString& text, const QByteArray& field, const QString& shown = {}) {
        QTest::newRow(name) << text << field << (shown.isNull() ? text : shown);
    };
    row("plain", QStringLiteral(" OK"), QByteArray(" OK"));
    row("empty", QString(), QByteArray());
    row("comma", QStringLiteral(" a,b"), QByteArray("\" a,b\""));
    row("quote", QStringLiteral(" say \"hi\""), QByteArray("\" say \"\"hi\"\"\""));
    row("line feed", QStringLiteral(" a\nb"),
        QByteArray(" a\xE2\x90\x8A"
                   "b"),
        QStringLiteral(" a\u240Ab"));
    row("carriage return", QStringLiteral(" a\rb"),
        QByteArray(" a\xE2\x90\x8D"
                   "b"),
        QStringLiteral(" a\u240Db"));
    row("formula =", QStringLiteral("=1+1"), QByteArray("\"'=1+1\""));
    row("formula +", QStringLiteral("+1"), QByteArray("\"'+1\""));
    row("formula -", QStringLiteral("-2+3"), QByteArray("\"'-2+3\""));
    row("formula @", QStringLiteral("@SUM(A1)"), QByteArray("\"'@SUM(A1)\""));
    // A leading tab is shown as its picture: nothing a spreadsheet runs.
    row("leading tab", QStringLiteral("\t=1"), QByteArray("\xE2\x90\x89=1"), QStringLiteral("\u2409=1"));
    row("formula and quote", QStringLiteral("=\"x\""), QByteArray("\"'=\"\"x\"\"\""));
    row("= later is text", QStringLiteral(" =1"), QByteArray(" =1"));
    row("euro sign", QStringLiteral(" 5\u20AC"), QByteArray(" 5\xE2\x82\xAC"));
    row("NUL inside", QString::fromLatin1(" A\0B", 4),
        QByteArray(" A\xE2\x90\x80"
                   "B"),
        QStringLiteral(" A\u2400B"));
    row("escape and unit separator", QStringLiteral("\x1B[2J\x1F"), QByteArray("\xE2\x90\x9B[2J\xE2\x90\x9F"),
        QStringLiteral("\u241B[2J\u241F"));
    row("delete", QStringLiteral(" x\x7F"), QByteArray(" x\xE2\x90\xA1"), QStringLiteral(" x\u2421"));
    row("picture and comma", QStringLiteral("\0,"), QByteArray("\"\xE2\x90\x80,\""), QStringLiteral("\u2400,"));
}

void TestCsvRows::textFields()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    QByteArray out;
    csv::appendTextField(out, text);
    QCOMPARE(out, field);
    // Read back as one field: the text as shown, with the apostrophe of a formula.
    const QList<QStringList> rows = parseCsv(out + "\r\n");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().size(), 1);
    QCOMPARE(rows.first().first().endsWith(shown), true);
}

void TestCsvRows::readsBackUnderAGermanLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QByteArray stream;
    StreamWriter board(stream);
    board.value(wire::Etco2, 385);
    board.value(wire::Fio2, 209);
    board.value(wire::Temperature, 5);
    board.text(wire::Status, "1,5 %");
    board.value(wire::Pressure, 760);
    const QByteArray csv = CsvRecorder::headerRow() + rowsOf({in(1234, stream)});
    QLocale::setDefault(before);

    const QList<QStringList> rows = parseCsv(csv);
    QCOMPARE(rows.size(), 6);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), 6);
    QCOMPARE(rows.at(0), QStringList({"time_s", "wall_time", "readout", "value", "unit", "text"}));
    const QLocale c = QLocale::c();
    const auto number = [&](int row, int column) {
        bool ok = false;
        const double v = c.toDouble(rows.at(row).at(column), &ok);
        return ok ? v : -1.0;
    };
    QCOMPARE(number(1, 0), 1.234);
    QCOMPARE(number(1, 3), 38.5);
    QCOMPARE(number(2, 3), 20.9);
    QCOMPARE(number(3, 3), 0.5);
    QCOMPARE(rows.at(4).at(2), QStringLiteral("status"));
    QCOMPARE(rows.at(4).at(5), QStringLiteral(" 1,5 %"));
    QCOMPARE(number(5, 3), 760.0);
    QCOMPARE(QDateTime::fromString(rows.at(1).at(1), Qt::ISODateWithMs).toMSecsSinceEpoch(), kStart + 1234);
}

QTEST_GUILESS_MAIN(TestCsvRows)
#include "test_csv_rows.moc"
