// The record beside a capture, under what it meets on disk: a damaged
// record, one too large to be ours, another window's changes in between, a
// newer version's fields, an earlier version's two files, another window
// holding the lock. Each case is followed by an edit, and nothing that was
// there before is lost.

#include "analysis/ResultConversion.h"
#include "record/CaptureRecordFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Truncates any existing file at the path; returns true only if the open succeeded and every byte
// was written, so a short write fails the QVERIFY that wraps each call.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads the whole file, or returns an empty array if it cannot be opened, so a missing file
// compares equal to empty content.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The edit every case ends with: a marker added in review.
CaptureRecordChange addMarker(const QString& capture, const QString& text, std::int64_t timeMs, int lockWaitMs = 5000)
{
    // The lambda receives the record as changeCaptureRecord holds it, and each marker gets a fresh
    // id from newId. lockWaitMs is passed straight through: the locked case passes 0, and the edit
    // then reports an error at once while another QLockFile holds the lock.
    return changeCaptureRecord(
        capture, [&](CaptureRecord& record) { record.addMarker({}, {CaptureRecord::newId(), timeMs, text}); },
        lockWaitMs);
}

// Keeps the order that markersOr yields. The expectations below are in time order: "new" at 4200
// ms comes before "other window" at 9000 ms, although the other window added its marker first.
std::vector<QString> markerTexts(const CaptureRecord& record)
{
    std::vector<QString> texts;
    for (const RecordMarker& m : record.markersOr({}))
        texts.push_back(m.text);
    return texts;
}

// Builds the same valid drift result on every call, over 10 to 610, which matches spanS of 600.
// Because it is identical each time, QCOMPARE can check it against a stored measurement, and the
// Temperature readout can be checked after a round trip.
analysis::MeasurementResult someDrift()
{
    analysis::DriftResult drift;
    drift.valid = true;
    drift.perHour = 0.25;
    drift.r2 = 0.5;
    drift.spanS = 600;
    return analysis::driftResult(drift, Readout::Temperature, nullptr, {10, 610});
}

} // namespace

class TestCaptureRecord : public QObject {
    Q_OBJECT
private slots:
    void editAfter_data();
    void editAfter();
    void recordRoundTrip();
    void qualificationEditKeepsTheOthers();
};

// The string in the column, not the row title, selects the branch in editAfter. Every branch ends
// with the marker "new" at 4200 ms.
void TestCaptureRecord::editAfter_data()
{
    QTest::addColumn<QString>("beside"); // what lies beside the capture before the edit
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("a damaged record") << "damaged";
    QTest::newRow("a record over the size limit") << "too large";
    QTest::newRow("a second writer's changes") << "second writer";
    QTest::newRow("a newer version's record") << "newer";
    QTest::newRow("an earlier version's files") << "earlier";
    QTest::newRow("an earlier version's damaged markers") << "earlier damaged";
    QTest::newRow("a record locked by another window") << "locked";
}

// There are three outcomes: refused cases return early with every file untouched; the locked case
// fails and then succeeds; all other cases merge into one record, which is checked against the
// expected markers, notes and measurement count.
void TestCaptureRecord::editAfter()
{
    QFETCH(QString, beside);
    // The temporary directory is removed when the test returns, including the early returns of the
    // refused and locked cases.
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(capture, "capture bytes"));
    // The final file count (2, or 4 with the earlier files) shows the record lies in the capture's
    // directory.
    const QString record = recordPathFor(capture);
    const QString earlierMarkers = earlierMarkersPathFor(capture);
    const QString earlierMeasurements = earlierMeasurementsPathFor(capture);

    // The buffer stays empty for cases that are not refused, so the isEmpty check below selects
    // the refused branch.
    QByteArray refused; // a file that must stay as it is
    QString refusedPath;
    if (beside == QLatin1String("damaged")) {
        refused = R"({"format": "talvo capture record", "markers": [{"id": "a", "timeMs": 1)";
        refusedPath = record;
    } else if (beside == QLatin1String("too large")) {
        // 17 MiB of 'x' inside notes gives well-formed JSON that is still refused, so size alone
        // is enough to refuse a record.
        refused = R"({"format": "talvo capture record", "notes": ")" + QByteArray(17 * 1024 * 1024, 'x') + "\"}";
        refusedPath = record;
    } else if (beside == QLatin1String("earlier damaged")) {
        // This earlier-version marker has no timeMs, and the file is refused even though no record
        // exists yet.
        refused = R"({"markers": [{"text": "no time"}]})";
        refusedPath = earlierMarkers;
    }
    // A refused case must report an error, leave the offending file byte for byte, and make
    // reading report an error too, rather than an empty record.
    if (!refused.isEmpty()) {
        QVERIFY(writeFile(refusedPath, refused));
        const CaptureRecordChange change = addMarker(capture, QStringLiteral("new"), 4200);
        QVERIFY(!change.error.isEmpty());
        QCOMPARE(contentOf(refusedPath), refused);
        // When the refused file is an earlier-version file, the failed edit must not create a
        // record from it.
        if (refusedPath != record)
            QVERIFY(!QFile::exists(record));
        QVERIFY(!readCaptureRecord(capture).error.isEmpty());
        return;
    }

    // A record with "first" is written before the lock is taken, so the test can show that the
    // failed edit leaves the record's bytes exactly as they were.
    if (beside == QLatin1String("locked")) {
        QCOMPARE(addMarker(capture, QStringLiteral("first"), 1000).error, QString());
        const QByteArray before = contentOf(record);
        // The second QLockFile on the record path plus ".lock" stands in for another window. With
        // a wait of 0 the edit cannot take it.
        QLockFile other(record + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        const CaptureRecordChange change = addMarker(capture, QStringLiteral("new"), 4200, 0);
        QVERIFY(!change.error.isEmpty());
        QCOMPARE(contentOf(record), before);
        other.unlock();
        // After unlock, the same edit succeeds and keeps "first", so the failed attempt left
        // nothing half-done.
        QCOMPARE(addMarker(capture, QStringLiteral("new"), 4200).error, QString());
        QCOMPARE(markerTexts(readCaptureRecord(capture).record.value()),
                 (std::vector<QString>{QStringLiteral("first"), QStringLiteral("new")}));
        return;
    }

    // These defaults apply when nothing lay beside the capture: only the new marker, no notes and
    // no measurements.
    std::vector<QString> expectedMarkers{QStringLiteral("new")};
    QString expectedNotes;
    std::size_t expectedMeasurements = 0;
    if (beside == QLatin1String("second writer")) {
        // Two windows opened the capture; the other one changes the record
        // first: its marker, notes and measurement stay after this window's edit.
        const CaptureRecordRead seenHere = readCaptureRecord(capture);
        // This window reads first and sees no record at all. The edit below reads the file again,
        // so the other window's marker, notes and measurement must still be there afterwards.
        QCOMPARE(seenHere.error, QString());
        QVERIFY(!seenHere.record);
        const CaptureRecordChange other = changeCaptureRecord(capture, [](CaptureRecord& r) {
            r.addMarker({}, {CaptureRecord::newId(), 9000, QStringLiteral("other window")});
            r.notes = QStringLiteral("typed in the other window");
            r.addMeasurements({someDrift()});
        });
        QCOMPARE(other.error, QString());
        expectedMarkers = {QStringLiteral("new"), QStringLiteral("other window")};
        expectedNotes = QStringLiteral("typed in the other window");
        expectedMeasurements = 1;
    } else if (beside == QLatin1String("newer")) {
        // The version 7 record carries an unknown "station" field and a measurement of kind
        // "loudness". Only the drift measurement m2 is read, so one measurement is expected, but
        // the file must still hold both measurements and the station afterwards.
        QJsonObject newer{{"format", "talvo capture record"},
                          {"version", 7},
                          {"station", "bench 3"},
                          {"notes", "kept"},
                          {"measurements",
                           QJsonArray{QJsonObject{{"id", "m1"}, {"result", QJsonObject{{"kind", "loudness"}}}},
                                      QJsonObject{{"id", "m2"}, {"result", analysis::resultToJson(someDrift())}}}}};
        QVERIFY(writeFile(record, QJsonDocument(newer).toJson()));
        expectedNotes = QStringLiteral("kept");
        expectedMeasurements = 1;
    } else if (beside == QLatin1String("earlier")) {
        // Two earlier-version files hold markers without ids and a measurement whose result is
        // only text. The edit merges both into the one record and leaves the earlier files as they
        // were.
        const QByteArray markers = R"({"capture": "run.tcap", "markers": [{"timeMs": 2500, "text": "5 % CO2 on"}]})";
        const QByteArray measurements = R"({"capture": "run.tcap", "notes": "Bottle 4711", "measurements": [
            {"what": "Accuracy", "from": 1, "to": 2, "result": "etCO2 mean 38.07 mmHg", "reference": "38 mmHg",
             "tolerance": "+-3.9 mmHg", "pass": true, "note": ""}]})";
        QVERIFY(writeFile(earlierMarkers, markers));
        QVERIFY(writeFile(earlierMeasurements, measurements));
        expectedMarkers = {QStringLiteral("5 % CO2 on"), QStringLiteral("new")};
        expectedNotes = QStringLiteral("Bottle 4711");
        expectedMeasurements = 1;
        // This case edits inside its branch so the earlier files can be compared right after. The
        // condition below skips the shared edit for it.
        const CaptureRecordChange change = addMarker(capture, QStringLiteral("new"), 4200);
        QCOMPARE(change.error, QString());
        // The earlier files stay as they were; the record now holds it all.
        QCOMPARE(contentOf(earlierMarkers), markers);
        QCOMPARE(contentOf(earlierMeasurements), measurements);
    }

    if (beside != QLatin1String("earlier"))
        QCOMPARE(addMarker(capture, QStringLiteral("new"), 4200).error, QString());
    const CaptureRecordRead read = readCaptureRecord(capture);
    QCOMPARE(read.error, QString());
    QVERIFY(read.record);
    QCOMPARE(markerTexts(*read.record), expectedMarkers);
    QCOMPARE(read.record->notes, expectedNotes);
    QCOMPARE(read.record->measurements.size(), expectedMeasurements);
    if (beside == QLatin1String("newer")) {
        // What this version does not know is written back as it was.
        const QJsonObject written = QJsonDocument::fromJson(contentOf(record)).object();
        QCOMPARE(written.value(QLatin1String("station")).toString(), QStringLiteral("bench 3"));
        QCOMPARE(written.value(QLatin1String("measurements")).toArray().size(), 2);
        // Of the two stored measurements, the one read back is m2, equal to someDrift.
        QCOMPARE(read.record->measurements.front().result, someDrift());
    }
    if (beside == QLatin1String("earlier")) {
        // The earlier measurement keeps its result text in written, and its pass flag becomes an
        // optional holding true.
        const analysis::MeasurementResult& kept = read.record->measurements.front().result;
        QVERIFY(kept.written);
        QCOMPARE(kept.written->result, QStringLiteral("etCO2 mean 38.07 mmHg"));
        QCOMPARE(kept.pass, std::optional<bool>(true));
    }
    // No temporary file or lock is left beside the capture.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             qsizetype(beside == QLatin1String("earlier") ? 4 : 2));
}

// One edit sets every qualification field, notes with a line break, a renamed captured marker and
// a measurement. Reading back must give the same values the edit returned.
void TestCaptureRecord::recordRoundTrip()
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(capture, "capture bytes"));
    // The marker captured at 500 ms is given the id "recorded-1", which renameMarker then looks up
    // and the final check expects.
    const std::vector<RecordMarker> captured = capturedMarkers({{500, QStringLiteral("flow 150")}});
    const CaptureRecordChange change = changeCaptureRecord(capture, [&](CaptureRecord& r) {
        r.board = {QStringLiteral("SN 0042"), QStringLiteral("2.31"), QStringLiteral("C")};
        r.operatorName = QStringLiteral("A. Operator");
        r.referenceGas = {QStringLiteral("5.00 % CO2 in N2"), QStringLiteral("Cert 4711-B")};
        r.stepTolerance.maxRiseS = 0.3;
        r.stepTolerance.maxTotalS = 1.25;
        r.notes = QStringLiteral("line 1\nline 2");
        QVERIFY(r.renameMarker(captured, QStringLiteral("recorded-1"), QStringLiteral("flow 200")));
        r.addMeasurements({someDrift()});
    });
    QCOMPARE(change.error, QString());
    const CaptureRecordRead read = readCaptureRecord(capture);
    QCOMPARE(read.error, QString());
    QVERIFY(read.record);
    QCOMPARE(read.record->qualification(), change.record.qualification());
    // maxFallS was never set, so it must read back as absent, not as zero.
    QVERIFY(!read.record->stepTolerance.maxFallS.has_value());
    QCOMPARE(read.record->notes, change.record.notes);
    QCOMPARE(read.record->markers, change.record.markers);
    QCOMPARE(read.record->measurements, change.record.measurements);
    QCOMPARE(read.record->markers->front().id, QStringLiteral("recorded-1"));
    // The settings a measurement was made with are kept with it.
    QCOMPARE(read.record->measurements.front().result.readout, std::optional<Readout>(Readout::Temperature));
}

// What the operator enters about a qualification: a record written before
// these fields opens with none entered, and an edit of some of them keeps
// every other window's data (markers, notes, measurements and the fields
// the other window changed meanwhile).
void TestCaptureRecord::qualificationEditKeepsTheOthers()
{
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("run.tcap"));
    QVERIFY(writeFile(capture, "capture bytes"));
    // As the version before these fields wrote it.
    const QByteArray older = R"({"format": "talvo capture record", "version": 1, "capture": "run.tcap",
        "board": {"serialNumber": "SN 1", "firmwareRevision": "1.0", "hardwareRevision": "A"},
        "notes": "older notes", "markers": [{"id": "a", "timeMs": 1000, "text": "gas on"}], "measurements": []})";
    QVERIFY(writeFile(recordPathFor(capture), older));
    // A record written without operator, reference gas or step tolerance opens without error, with
    // those fields empty.
    const CaptureRecordRead opened = readCaptureRecord(capture);
    QCOMPARE(opened.error, QString());
    QVERIFY(opened.record);
    // This is the qualification as this window saw it on opening. changeQualification gets this
    // and the edited copy, and the checks below show that only the operator, the concentration and
    // maxRiseS are taken from the edit.
    const Qualification before = opened.record->qualification();
    QCOMPARE(before.board.serialNumber, QStringLiteral("SN 1"));
    QCOMPARE(before.operatorName, QString());
    QCOMPARE(before.referenceGas, ReferenceGas{});
    QVERIFY(!before.stepTolerance.any());

    // Another window adds a marker, a measurement and the certificate.
    QCOMPARE(changeCaptureRecord(capture,
                                 [](CaptureRecord& r) {
                                     r.addMarker({}, {CaptureRecord::newId(), 2000, QStringLiteral("other")});
                                     r.addMeasurements({someDrift()});
                                     // The certificate is the same (empty) in this window's before
                                     // and after, so its edit leaves the other window's
                                     // certificate in place.
                                     r.referenceGas.certificate = QStringLiteral("Cert from the other window");
                                 })
                 .error,
             QString());

    // This window, opened before, enters the operator, the gas and a limit.
    Qualification after = before;
    after.operatorName = QStringLiteral("B. Tester");
    after.referenceGas.concentration = QStringLiteral("5 % CO2");
    after.stepTolerance.maxRiseS = 0.25;
    QCOMPARE(changeCaptureRecord(capture, [&](CaptureRecord& r) { r.changeQualification(before, after); }).error,
             QString());

    const CaptureRecordRead read = readCaptureRecord(capture);
    QCOMPARE(read.error, QString());
    const CaptureRecord& r = read.record.value();
    QCOMPARE(r.operatorName, QStringLiteral("B. Tester"));
    QCOMPARE(r.referenceGas.concentration, QStringLiteral("5 % CO2"));
    QCOMPARE(r.referenceGas.certificate, QStringLiteral("Cert from the other window"));
    QCOMPARE(r.stepTolerance.maxRiseS, std::optional<double>(0.25));
    QCOMPARE(r.board.serialNumber, QStringLiteral("SN 1"));
    QCOMPARE(r.notes, QStringLiteral("older notes"));
    // "gas on" from the older file and "other" from the other window both survive this window's
    // qualification edit.
    QCOMPARE(markerTexts(r), (std::vector<QString>{QStringLiteral("gas on"), QStringLiteral("other")}));
    QCOMPARE(r.measurements.size(), std::size_t(1));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCaptureRecord)
#include "test_capture_record.moc"
