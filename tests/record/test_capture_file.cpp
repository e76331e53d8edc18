// The capture file: what is written reads back, and whatever is cut off,
// damaged or not a capture at all is read up to the damage and then stops
// with the place and the reason, never more.

#include "app/RecordingCommands.h"
#include "record/CaptureReader.h"
#include "record/CsvExport.h"
#include "record/NoReplaceFile.h"
#include "record/Recorder.h"
#include "record/ReplaySource.h"
#include "telemetry/ChunkPipeline.h"
#include "tests/record/CaptureBytes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <sys/stat.h>

// Each private slot is a QTest test function, and a slot ending in _data fills the table of rows
// that QTest runs through the slot of the same name without the suffix.
class TestCaptureFile : public QObject {
    Q_OBJECT
private slots:
    void recordsReadBackAsWritten();
    void cutAtEveryByteOfTheLastRecords_data();
    void cutAtEveryByteOfTheLastRecords();
    void markersReadBack();
    void versionOneStillReads();
    void aRecordingLongerThan32BitsOfMillisecondsKeepsItsTimes();
    void damageStopsReading_data();
    void damageStopsReading();
    void exportSaysWhereItStopped_data();
    void exportSaysWhereItStopped();
    void exportNeverReplacesAFile_data();
    void exportNeverReplacesAFile();
    void aNameTakenDuringTheExportIsKept();
    void onlyARegularFileIsACapture_data();
    void onlyARegularFileIsACapture();
    void aFullDiskIsNamed();
};

namespace {

// What readAll collects from one pass of CaptureReader: whether the header read, the time and
// tagged bytes of each record, and the problem the reader reports, if any.
struct ReadBack {
    bool header = false;
    QList<std::int64_t> times;
    QList<QByteArray> payloads;
    std::optional<CaptureProblem> problem;
};

// Reads the bytes through an in-memory QBuffer, so the tests exercise CaptureReader without
// touching the disk.
ReadBack readAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CaptureReader reader(buffer);
    ReadBack result;
    result.header = reader.readHeader();
    capture::Record record;
    // With no header, no records are read at all, so a failed header always gives empty times and
    // payloads.
    while (result.header && reader.next(record)) {
        result.times << record.timeMs;
        const char* kind = record.direction == capture::Direction::Out ? "O:"
            : record.direction == capture::Direction::Marker           ? "M:"
                                                                       : "I:";
        // The "I:", "O:" or "M:" prefix puts the direction into the payload, so comparing payload
        // lists also compares directions; this adds two bytes to every payload size checked below.
        result.payloads << QByteArray(record.bytes.data(), record.bytes.size()).prepend(kind);
    }
    result.problem = reader.problem();
    return result;
}

// Five records, so recordEnds holds six offsets: the header's end, then the end of each record.
// The two records at 17 ms show that equal times are accepted, and the middle one is the largest
// record allowed.
CaptureBytes sample()
{
    CaptureBytes c;
    c.in(0, "\x81\x10")
        .out(3, "s0")
        .in(17, QByteArray(capture::kMaxRecordBytes, '\x05'))
        .in(17, "\x98 OK")
        .in(1000, "\x01");
    return c;
}

} // namespace

void TestCaptureFile::recordsReadBackAsWritten()
{
    const CaptureBytes c = sample();
    QBuffer buffer;
    buffer.setData(c.bytes);
    buffer.open(QIODevice::ReadOnly);
    CaptureReader reader(buffer);
    QVERIFY(reader.readHeader());
    QCOMPARE(reader.header().startWallMs, 1'765'000'000'000);
    QCOMPARE(reader.header().port, QStringLiteral("COM1"));
    QCOMPARE(reader.header().device, QStringLiteral("/dev/ttyS0"));
    QCOMPARE(reader.header().programVersion, QStringLiteral("1.0.0"));

    const ReadBack back = readAll(c.bytes);
    // Times come back in milliseconds from the start, as given to in() and out().
    QCOMPARE(back.times, (QList<std::int64_t>{0, 3, 17, 17, 1000}));
    QCOMPARE(back.payloads.at(0), QByteArray("I:\x81\x10"));
    QCOMPARE(back.payloads.at(1), QByteArray("O:s0"));
    // Two bytes more than the record's data, for the direction prefix readAll adds.
    QCOMPARE(back.payloads.at(2).size(), 2 + capture::kMaxRecordBytes);
    QCOMPARE(back.payloads.at(4), QByteArray("I:\x01"));
    QVERIFY(!back.problem);
}

void TestCaptureFile::cutAtEveryByteOfTheLastRecords_data()
{
    QTest::addColumn<qsizetype>("cut");
    QTest::addColumn<int>("wholeRecords");
    const CaptureBytes c = sample();
    // Every length from the end of the second record to the full file: the
    // big record and the two after it are cut at each of their bytes.
    const qsizetype from = c.recordEnds.at(2);
    // The loop includes cut == size, the whole file, which must read without a problem.
    for (qsizetype cut = from; cut <= c.bytes.size(); ++cut) {
        int whole = 0;
        // Counts the records whose end is at or before the cut; recordEnds[0] is the header's end,
        // so index whole + 1 is the end of record number whole + 1. A cut one byte past
        // recordEnds[2] gives whole = 2.
        while (whole + 1 < c.recordEnds.size() && c.recordEnds.at(whole + 1) <= cut)
            ++whole;
        QTest::addRow("%lld bytes", static_cast<long long>(cut)) << cut << whole;
    }
}

void TestCaptureFile::cutAtEveryByteOfTheLastRecords()
{
    QFETCH(qsizetype, cut);
    QFETCH(int, wholeRecords);
    const CaptureBytes c = sample();
    const ReadBack back = readAll(c.bytes.first(cut));
    QVERIFY(back.header);
    QCOMPARE(back.payloads.size(), wholeRecords);
    const ReadBack full = readAll(c.bytes);
    // A cut never changes the records before it: they match the first ones of the uncut file.
    QCOMPARE(back.payloads, full.payloads.first(wholeRecords));
    const bool atBoundary = c.recordEnds.contains(cut);
    QCOMPARE(back.problem.has_value(), !atBoundary);
    if (!atBoundary) {
        // The problem points at the start of the first incomplete record, which is the end of the
        // last whole one: with 2 whole records that is recordEnds[2].
        QCOMPARE(back.problem->offset, c.recordEnds.at(wholeRecords));
        QVERIFY2(back.problem->reason.contains(QStringLiteral("cut off")), qPrintable(back.problem->reason));
    }
}

void TestCaptureFile::markersReadBack()
{
    CaptureBytes c;
    c.in(0, "\x81\x10");
    // appendMarker writes straight into the bytes, so recordEnds is not updated here; this test
    // does not use it.
    capture::appendMarker(c.bytes, 10, QStringLiteral("5 % CO2 on"));
    capture::appendMarker(c.bytes, 10, QString());
    // Too long: cut to the bound, and not inside a two-byte character.
    capture::appendMarker(c.bytes, 20, QString(capture::kMaxMarkerBytes, QChar(0x00E9)));
    c.out(30, "F2");
    const ReadBack back = readAll(c.bytes);
    QVERIFY(!back.problem);
    QCOMPARE(back.payloads.size(), 5);
    QCOMPARE(back.payloads[1], QByteArray("M:5 % CO2 on"));
    QCOMPARE(back.payloads[2], QByteArray("M:"));
    // 0x00E9 takes two bytes in UTF-8, so kMaxMarkerBytes characters come to twice the bound; the
    // stored text is cut to exactly kMaxMarkerBytes bytes, half as many characters.
    QCOMPARE(back.payloads[3].size(), 2 + capture::kMaxMarkerBytes);
    QCOMPARE(capture::markerText(QByteArrayView(back.payloads[3]).sliced(2)),
             QString(capture::kMaxMarkerBytes / 2, QChar(0x00E9)));
    QCOMPARE(back.payloads[4], QByteArray("O:F2"));
    QCOMPARE(back.times, (QList<std::int64_t>{0, 10, 10, 20, 30}));
}

void TestCaptureFile::versionOneStillReads()
{
    CaptureBytes c = sample();
    // Offset 8 holds the version byte, right after the eight bytes of the magic.
    QCOMPARE(c.bytes.at(8), char(capture::kVersion));
    c.bytes[8] = 1;
    const ReadBack back = readAll(c.bytes);
    QVERIFY(back.header);
    QVERIFY(!back.problem);
    // The sample has no markers or time bases, so a version 1 capture of it must read exactly as
    // the current version does.
    QCOMPARE(back.payloads, readAll(sample().bytes).payloads);
}

void TestCaptureFile::aRecordingLongerThan32BitsOfMillisecondsKeepsItsTimes()
{
    // Times as the session's clock gives them, 120 days of them, without
    // waiting for them: the recorder takes each event's time as it comes.
    constexpr std::int64_t k32 = std::int64_t(1) << 32;
    // k32 - 1 is the last time that fits in 32 bits; the three after it need a time base. The last
    // is 120 days, 10,368,000,000 ms.
    const QList<std::int64_t> times{1000, k32 - 1, k32 + 5000, k32 + 6000, 2 * k32 + 7000, 120LL * 86'400'000};
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("soak"));
    {
        Recorder recorder;
        // start() returns an empty string when it succeeds and a reason otherwise.
        QCOMPARE(recorder.start(base, {}), QString());
        for (std::int64_t t : times) {
            if (t == k32 + 6000)
                recorder.markerSet(QStringLiteral("day 50"), t);
            else
                recorder.consume(QByteArrayView("\x81\x10", 2), t);
        }
        recorder.stop();
    }
    QFile file(Recorder::capturePath(base));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const ReadBack back = readAll(bytes);
    QVERIFY(back.header);
    QVERIFY2(!back.problem, qPrintable(back.problem ? back.problem->reason : QString()));
    QCOMPARE(back.times, times);
    QCOMPARE(back.payloads.at(3), QByteArray("M:day 50"));
    // Up to 49.7 days it is a capture as before: today's readers read that
    // part whole; the first time base comes where the times no longer fit.
    const qsizetype firstBase = bytes.indexOf(QByteArrayView("T\0\0\0\0\x08\0", 7));
    QVERIFY(firstBase > 0);
    // Cut just before the first time base, the file reads only the two times that fit in 32 bits.
    QCOMPARE(readAll(bytes.first(firstBase)).times, times.first(2));

    // The export's rows run on to the end, the wall clock with them.
    QString said;
    QTextStream err(&said);
    const QString csv = dir.filePath(QStringLiteral("soak-export.csv"));
    QCOMPARE(exportCsv(Recorder::capturePath(base), csv, err), 0);
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray rows = exported.readAll();
    // 10,368,000,000 ms is 10368000.000 in the time_s column at the start of a row; on failure the
    // last 300 bytes of the CSV are shown.
    QVERIFY2(rows.contains("\r\n10368000.000,"), rows.right(300).constData());
    QVERIFY(rows.contains(",marker,"));
}

void TestCaptureFile::damageStopsReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("reason");

    const CaptureBytes c = sample();
    // The first record's end is where the second record starts, and a record's kind byte is its
    // first byte.
    const qsizetype second = c.recordEnds.at(1); // where the second record starts

    QTest::newRow("empty file") << QByteArray() << false << 0 << "not a Talvo capture";
    QTest::newRow("a CSV file") << QByteArray("time_s,wall_time\r\n1,2\r\n") << false << 0 << "not a Talvo capture";
    // The magic alone is a capture whose header stops short, not a file of another kind.
    QTest::newRow("magic only") << QByteArray("TALVOCAP") << false << 0 << "header is cut off";
    QByteArray newer = c.bytes;
    // Versions above the current one are refused, as is version 0; each reason names the version
    // found.
    newer[8] = 3;
    QTest::newRow("newer version") << newer << false << 0 << "version 3";
    QByteArray older = c.bytes;
    older[8] = 0;
    QTest::newRow("version 0") << older << false << 0 << "version 0";
    // Markers came with version 2: in a version 1 capture an 'M' is damage.
    CaptureBytes markerInOld;
    // 'M' is byte 0x4d; the first record still reads before the marker stops the reader.
    markerInOld.in(0, "\x01").add(capture::Direction::Marker, 5, "m");
    markerInOld.bytes[8] = 1;
    QTest::newRow("marker in version 1") << markerInOld.bytes << true << 1 << "unknown kind 0x4d";
    CaptureBytes longMarker;
    longMarker.in(0, "\x01").add(capture::Direction::Marker, 5, "m");
    // Bytes 5 and 6 of a record hold its length, low byte first; here the marker's length is set
    // one past kMaxMarkerBytes.
    longMarker.bytes[longMarker.recordEnds.at(1) + 5] = char((capture::kMaxMarkerBytes + 1) & 0xff);
    longMarker.bytes[longMarker.recordEnds.at(1) + 6] = char((capture::kMaxMarkerBytes + 1) >> 8);
    QTest::newRow("marker too long") << longMarker.bytes << true << 1 << "outside 0..1024";
    QByteArray hugeHeader = c.bytes;
    // Both bytes at offsets 10 and 11 set to 0xff, the largest value that field can hold.
    hugeHeader[10] = '\xff';
    hugeHeader[11] = '\xff';
    QTest::newRow("header length out of bounds") << hugeHeader << false << 0 << "out of bounds";
    QByteArray hugeText = c.bytes;
    hugeText[12 + 8] = '\xff'; // the port's length
    // Low byte 0xff, high byte 0x7f: a length of 32767 bytes.
    hugeText[12 + 9] = '\x7f';
    QTest::newRow("header text out of bounds") << hugeText << false << 0 << "out of bounds";
    // A start whose wall clock the CSV could not write as a date of four digits.
    QTest::newRow("start before 1970") << CaptureBytes(-1).bytes << false << 0 << "outside the years 1970 to 9999";
    QTest::newRow("start in the year 10000")
        << CaptureBytes(253'402'300'800'000).bytes << false << 0 << "outside the years 1970 to 9999";
    QTest::newRow("start far out") << CaptureBytes(std::numeric_limits<qint64>::max()).bytes << false << 0
                                   << "outside the years 1970 to 9999";
    // Its records could run past the end of 9999.
    QTest::newRow("start late in 9999") << CaptureBytes(253'402'300'799'000).bytes << false << 0
                                        << "outside the years 1970 to 9999";

    QByteArray kind = c.bytes;
    // 'X' is byte 0x58, the code the reason is expected to name.
    kind[second] = 'X';
    QTest::newRow("unknown record kind") << kind << true << 1 << "unknown kind 0x58";
    QByteArray zero = c.bytes;
    // Neither a zero length nor the largest 16-bit length is accepted; each is named in the
    // reason.
    zero[second + 5] = 0;
    zero[second + 6] = 0;
    QTest::newRow("length 0") << zero << true << 1 << "length 0";
    QByteArray huge = c.bytes;
    huge[second + 5] = '\xff';
    huge[second + 6] = '\xff';
    QTest::newRow("length 65535") << huge << true << 1 << "length 65535";
    CaptureBytes backwards;
    // A record earlier than the one before it stops the reader after the first.
    backwards.in(50, "\x01").in(49, "\x02");
    QTest::newRow("time goes back") << backwards.bytes << true << 1 << "back in time";
    CaptureBytes baseBack;
    // A time base of 49 ms comes after a record at 50 ms, so it would move time back; the reason
    // names the base.
    baseBack.in(50, "\x01").timeBase(49).in(0, "\x02");
    QTest::newRow("time base before the time") << baseBack.bytes << true << 1 << "time base 49 ms";
    CaptureBytes afterBase;
    // After the base, 5 reads as 100,005 ms and 4 as 100,004 ms, so the third record goes back and
    // two records are read.
    afterBase.in(50, "\x01").timeBase(100'000).in(5, "\x02").in(4, "\x03");
    QTest::newRow("time goes back after a time base") << afterBase.bytes << true << 2 << "back in time";
    CaptureBytes timedBase;
    timedBase.in(50, "\x01").timeBase(100'000);
    // Byte 1 of a record is the first byte of its time; a time-base record must carry time 0.
    timedBase.bytes[timedBase.recordEnds.at(1) + 1] = 1;
    QTest::newRow("time base with a time") << timedBase.bytes << true << 1 << "instead of 0";
    CaptureBytes farBase;
    // The largest 64-bit base is far past the year 9999, so the base itself is refused.
    farBase.in(50, "\x01").timeBase(std::numeric_limits<std::uint64_t>::max());
    QTest::newRow("time base past 9999") << farBase.bytes << true << 1 << "past the year 9999";
    CaptureBytes baseInOld;
    // 'T' is byte 0x54, which version 1 does not know as a kind.
    baseInOld.in(0, "\x01").timeBase(100'000);
    baseInOld.bytes[8] = 1;
    QTest::newRow("time base in version 1") << baseInOld.bytes << true << 1 << "unknown kind 0x54";
}

void TestCaptureFile::damageStopsReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, header);
    QFETCH(int, records);
    QFETCH(QString, reason);
    const ReadBack back = readAll(bytes);
    QCOMPARE(back.header, header);
    QCOMPARE(back.payloads.size(), records);
    // Every row of the table is damaged, so each one must leave a problem whose reason contains
    // the expected words.
    QVERIFY(back.problem);
    QVERIFY2(back.problem->reason.contains(reason), qPrintable(back.problem->reason));
}

void TestCaptureFile::exportSaysWhereItStopped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A rows value of -1 means the export must create no CSV at all.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");

    const CaptureBytes whole = sample();
    // etco2 38.4, the command, 4096 etco2 values, one status text.
    QTest::newRow("whole") << whole.bytes << 0 << QString() << 4099;
    // The last record yields no row, so cutting its final byte still leaves 4099 rows. The message
    // names recordEnds[4], where the fifth record begins.
    QTest::newRow("last record cut") << whole.bytes.chopped(1) << 0
                                     << QStringLiteral("stopped at byte %1").arg(whole.recordEnds.at(4)) << 4099;
    QTest::newRow("header only") << whole.bytes.first(whole.recordEnds.at(0)) << 0 << QString() << 0;
    // Twenty bytes are inside the header, so the export fails with exit code 1 and writes nothing.
    QTest::newRow("header cut") << whole.bytes.first(20) << 1 << QStringLiteral("header is cut off") << -1;
    QTest::newRow("not a capture") << QByteArray("hello\n") << 1 << QStringLiteral("not a Talvo capture") << -1;
}

void TestCaptureFile::exportSaysWhereItStopped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, rows);

    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("in.tcap"));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QString errText;
    QTextStream err(&errText);
    QCOMPARE(exportCsv(capture, csv, err), exitCode);
    if (message.isEmpty())
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
    else
        QVERIFY2(errText.contains(message), qPrintable(errText));
    QCOMPARE(QFile::exists(csv), rows >= 0);
    if (rows >= 0) {
        QFile out(csv);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // Splitting on '\n' leaves the '\r' of each CRLF at the end of its line, and an empty
        // piece after the last one.
        const QList<QByteArray> lines = out.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("time_s,wall_time,readout,value,unit,text\r"));
        QCOMPARE(lines.size(), rows + 2); // the header row, the rows, the empty rest after the last
    }
}

void TestCaptureFile::exportNeverReplacesAFile_data()
{
    // What has OUT's name: a file, or a symbolic link to a file or to nothing.
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "file";
    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling link";
}

void TestCaptureFile::exportNeverReplacesAFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("in.tcap"));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // For "file" the existing file sits at OUT's name itself; otherwise OUT is a link to
    // target.csv.
    const QString target = kind == u"file" ? csv : dir.filePath(QStringLiteral("target.csv"));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sample().bytes);
    file.close();
    QFile existing(target);
    if (kind != u"dangling link") {
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
    }
    if (kind != u"file")
        QVERIFY(QFile::link(target, csv));

    QString errText;
    QTextStream err(&errText);
    // Whichever of the three is at the name, the export refuses with exit code 1.
    QCOMPARE(exportCsv(capture, csv, err), 1);
    QVERIFY2(errText.contains(QStringLiteral("exists already")), qPrintable(errText));
    QCOMPARE(QFileInfo(csv).isSymLink(), kind != u"file");
    if (kind == u"dangling link") {
        // A dangling link must not be followed to create its target.
        QVERIFY(!QFileInfo::exists(target)); // never created through the link
    } else {
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
    }
    // Hidden and system entries are counted too, so nothing is left beside in.tcap and OUT, plus
    // target.csv in the link case.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), kind == u"link" ? 3 : 2);
}

void TestCaptureFile::aNameTakenDuringTheExportIsKept()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // open() does not create the name: the data is written elsewhere until publish() puts it under
    // the name.
    NoReplaceFile out(csv);
    QVERIFY2(out.open(), qPrintable(out.error()));
    QVERIFY(!QFile::exists(csv)); // nothing half-written under the name
    out.device().write("time_s\r\n");

    // Someone else puts a file at the name before the export is done.
    QFile other(csv);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();

    // publish() fails when the name has been taken since open(), and nameWasTaken() tells that
    // case apart; the other file keeps its content.
    QVERIFY(!out.publish());
    QVERIFY(out.nameWasTaken());
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("theirs"));
    other.close();

    // A link put there instead is not written through either.
    QVERIFY(QFile::remove(csv));
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    QVERIFY(QFile::link(target, csv));
    // The same object is published again after the failure, now with a link at the name, and must
    // still refuse without creating the link's target.
    QVERIFY(!out.publish());
    QVERIFY(!QFileInfo::exists(target));
}

void TestCaptureFile::onlyARegularFileIsACapture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "a FIFO";
    QTest::newRow("folder") << "folder"
                            << "a folder";
    QTest::newRow("device") << "device"
                            << "a device";
}

// exportCsv and ReplaySource::open must both refuse a path that is not a regular file, with a
// reason naming its kind, and the export must leave no CSV behind.
void TestCaptureFile::onlyARegularFileIsACapture()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString capture = dir.filePath(QStringLiteral("in.tcap"));
    if (kind == u"fifo") {
        // No writer ever opens it: an ordinary open would wait for one for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(capture).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(capture));
    } else {
        // /dev/zero is a character device, which the reason names as a device.
        capture = QStringLiteral("/dev/zero"); // a capture of endless zeros would never end either
    }
    const QString csv = dir.filePath(QStringLiteral("out.csv"));

    QString errText;
    QTextStream err(&errText);
    QCOMPARE(exportCsv(capture, csv, err), 1);
    QVERIFY2(errText.contains(reason), qPrintable(errText));
    QVERIFY(!QFile::exists(csv));

    // ReplaySource feeds a ChunkPipeline; open() returns the reason the file was refused, which
    // must name the same kind.
    ChunkPipeline pipeline;
    ReplaySource replay(pipeline);
    const QString why = replay.open(capture);
    QVERIFY2(why.contains(reason), qPrintable(why));
}

void TestCaptureFile::aFullDiskIsNamed()
{
    // /dev/full fails every write with ENOSPC, as a full file system does.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered makes each write go to /dev/full at once, so the failure shows up while exporting
    // rather than at a later flush.
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QBuffer capture;
    capture.setData(sample().bytes);
    QVERIFY(capture.open(QIODevice::ReadOnly));
    const CsvExportResult result = exportCaptureToCsv(capture, full);
    // The capture was read, so the failure lies with the output; writeError carries the system's
    // text for ENOSPC.
    QVERIFY(result.headerRead);
    QVERIFY2(result.writeError.contains(QStringLiteral("No space left on device")), qPrintable(result.writeError));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCaptureFile)
#include "test_capture_file.moc"
