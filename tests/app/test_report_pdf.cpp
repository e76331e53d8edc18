// --report on a capture of the simulator's gas bench: the PDF, read back
// with pdftotext, holds what the report is about and the same figures the
// measurements give; the saved measurements win over the automatic ones;
// an existing OUT is never replaced. The report's text: every line of the
// notes, every character of a long word, control characters and
// bidirectional overrides shown rather than obeyed; a damaged capture named
// on page 1 with an exit status of its own; a PDF/A with page numbers.

#include "analysis/MeasurementText.h"
#include "analysis/ResultConversion.h"
#include "app/CaptureRun.h"
#include "app/CommandLine.h"
#include "app/ReportCommands.h"
#include "record/CaptureRecordFile.h"
#include "tests/app/GasCapture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <limits>

namespace {

// What `program` prints on stdout; its exit status in `status`.
QByteArray output(const QString& program, const QStringList& args, int* status = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A minute at most; a program that hangs is killed and waited for, so it has ended before p
    // goes away, and the caller gets empty output, which makes its contains checks fail instead of
    // hanging the test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A crash gives -1. On a timeout *status is left as it was, which is why callers start it at
    // -1.
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// pdftotext's text of `pdf` as it prints it, line by line; `first` to
// `last` page, or all.
QString pdfLines(const QString& pdf, int first = 0, int last = 0)
{
    QStringList args;
    // With first at 0 no range is passed and pdftotext reads every page; a caller that gives first
    // must give last too.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    // The output file "-" makes pdftotext print to standard output, which output() collects.
    return QString::fromUtf8(output(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")));
}

// pdftotext's text of `pdf`, lines joined by spaces so wrapped lines match.
QString pdfText(const QString& pdf)
{
    // simplified() turns every run of white space, newlines and form feeds included, into one
    // space, so a phrase split across lines or pages still reads as one.
    return pdfLines(pdf).simplified();
}

QString sha256sum(const QString& path)
{
    // sha256sum prints the 64 hex digits first and then the file name, so only the digits are
    // kept; a missing tool gives an empty string.
    return QString::fromLatin1(output(QStringLiteral("sha256sum"), {path}).left(64));
}

// The records of a capture: where each starts, and its time.
struct RecordAt {
    // Byte position of the record's kind byte in the capture.
    qsizetype offset;
    // Milliseconds, as stored in the record.
    std::uint32_t timeMs;
};
// Walks the capture as record() builds it: a kind byte, a 4-byte time and a 2-byte payload length,
// all least significant byte first, then the payload.
std::vector<RecordAt> recordsOf(const QByteArray& capture)
{
    std::vector<RecordAt> records;
    // A 16-bit value stored least significant byte first.
    const auto u16 = [&](qsizetype at) { return std::uint16_t(std::uint8_t(capture[at]) | std::uint8_t(capture[at + 1]) << 8); };
    // The header is 12 bytes plus as many more as the 16-bit value at byte 10 says; the first
    // record starts after them.
    qsizetype at = 12 + u16(10);
    // The walk stops once fewer than 7 bytes, one record head, are left.
    while (at + 7 <= capture.size()) {
        std::uint32_t time = 0;
        for (int i = 3; i >= 0; --i)
            time = time << 8 | std::uint8_t(capture[at + 1 + i]);
        records.push_back({at, time});
        // The next record starts 7 bytes of head plus this one's payload on; a 2-byte payload
        // moves 9 bytes on.
        at += 7 + u16(at + 5);
    }
    return records;
}

// One record in the layout recordsOf() reads, so a record built here can be put between a
// capture's own.
QByteArray record(char kind, std::uint32_t timeMs, const QByteArray& bytes)
{
    QByteArray r(1, kind);
    for (int i = 0; i < 4; ++i)
        r.append(char(timeMs >> (8 * i) & 0xFF));
    // The length takes two bytes, so only payloads under 65536 bytes are described in full.
    r.append(char(bytes.size() & 0xFF)).append(char(bytes.size() >> 8));
    return r + bytes;
}

} // namespace

// Each test writes its captures and PDFs into dir_ under names of its own, so no test reads
// another's files.
class TestReportPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void automaticResults();
    void savedMeasurementsWin();
    void savedNotesOnly();
    void unreadableSavedMeasurementsAreAnError();
    void neverReplaces();
    void theProgramWithoutADisplay();
    void textShownAsItIs_data();
    void textShownAsItIs();
    void damagedCapture();
    void archiveFormatAndPageNumbers();
    void manyMeasurementsAsATable();
    void untimedStepsAreNotCounted();

private:
    // Path of a capture of the gas bench with the given name, written on first use.
    QString capture(const QString& name);
    // Saves content as a PDF named name in dir_; the path on success, an empty string when
    // saveReport gave a reason.
    QString written(const ReportContent& content, const QString& name);
    // Removed with all it holds when the test object goes, unless told otherwise.
    QTemporaryDir dir_;
};

void TestReportPdf::initTestCase()
{
    // Without these tools every check that reads the PDF back would fail for a reason other than
    // the report, so the run stops here.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed to read the report back");
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QFAIL("qpdf is needed to check the report's structure");
}

QString TestReportPdf::capture(const QString& name)
{
    gascapture::Bench bench;
    // The one marker, whose label automaticResults expects to find in the PDF.
    bench.markers = {{9500, QStringLiteral("gas on")}};
    const QString path = dir_.filePath(name);
    // An existing file of that name is kept as it is.
    if (!QFileInfo::exists(path))
        gascapture::write(path, gascapture::make(bench));
    return path;
}

QString TestReportPdf::written(const ReportContent& content, const QString& name)
{
    const QString pdf = dir_.filePath(name);
    const QString why = saveReport(content, pdf);
    // saveReport returns why it failed, empty when it did not.
    return why.isEmpty() ? pdf : QString();
}

void TestReportPdf::automaticResults()
{
    const QString cap = capture(QStringLiteral("auto.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("auto.pdf"));
    QString errText;
    QTextStream err(&errText);
    // Status 0 and nothing on stderr: a clean report.
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));

    const QString text = pdfText(pdf);
    const QString sha = sha256sum(cap);
    // Guards the loop below: an empty hash from a missing sha256sum would be "contained" in any
    // text and pass unnoticed.
    QCOMPARE(sha.size(), 64);
    for (const QString& expected :
         {QStringLiteral("auto.cap"), sha, QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"),
          QStringLiteral("gas on"), QStringLiteral("2025-12-06T05:46:40")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected));
    }
    // The same figures the automatic measurements give, each of them; the
    // steps one by one make the step response table.
    CaptureRun run;
    QVERIFY(readCaptureRun(cap, run).isEmpty());
    analysis::RangeResults whole = analyseCaptureRun(run).whole;
    // The bench gives three steps, two rises and one fall, as the table rows below count them.
    QCOMPARE(whole.steps.size(), std::size_t(3));
    // The step spread is taken before the steps are cleared, to build the expected table row.
    const analysis::StepRunSummary spread = whole.stepSummary;
    whole.steps.clear();
    // With the steps cleared, the list compared below holds only what the report shows as
    // measurements; the steps are checked through the table instead.
    const auto measurements = analysis::automaticMeasurements(whole);
    QVERIFY(measurements.size() >= 3); // the drifts at least
    // A result wraps in its column where a line may break.
    QString bare = text;
    // Spaces come out on both sides, so a result that wraps in its column, where simplified() left
    // a space, still matches. For example, "etCO2 mean 38.07" is sought as "etCO2mean38.07".
    bare.remove(QLatin1Char(' '));
    for (const analysis::MeasurementResult& result : measurements) {
        const analysis::MeasurementText m = analysis::measurementText(result);
        QVERIFY2(bare.contains(QString(m.what).remove(QLatin1Char(' '))), qPrintable(m.what));
        QVERIFY2(bare.contains(QString(m.result).remove(QLatin1Char(' '))), qPrintable(m.result));
    }
    // The step response table, row by row as it stands on the page.
    QString table = QString::fromUtf8(output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    table = table.simplified();
    // Seconds to whole milliseconds; 0.1234 s gives "123".
    const auto ms = [](double s) { return QString::number(s * 1000, 'f', 0); };
    // The row is the name, the count of rises (2), then median, lower and upper quartile, minimum
    // and maximum in ms, then "not set" and "-" as the report prints them.
    const QString rises = QStringLiteral("Rise time (10-90 %) 2 %1 %2 %3 %4 %5 not set -")
                              .arg(ms(spread.rises.medianS), ms(spread.rises.lowerQuartileS),
                                   ms(spread.rises.upperQuartileS), ms(spread.rises.minS), ms(spread.rises.maxS));
    QVERIFY2(table.contains(rises), qPrintable(rises + QStringLiteral(" in ") + table));
    // Only the name and the count of falls are checked, 1 of the 3 steps.
    QVERIFY(table.contains(QStringLiteral("Fall time (90-10 %) 1 ")));
    QVERIFY(text.contains(QStringLiteral("as exact as the hand")));
    QVERIFY(table.contains(QStringLiteral("Operator not entered")));
    QVERIFY(table.contains(QStringLiteral("Board serial number not entered")));
}

void TestReportPdf::savedMeasurementsWin()
{
    const QString cap = capture(QStringLiteral("measured.cap"));
    // As an earlier version saved them: measurements as text.
    const QJsonObject m{{"what", "Accuracy"},
                        {"from", 12.5},
                        {"to", 19.5},
                        {"result", "etCO2 mean 38.07 mmHg, difference 0.07 mmHg"},
                        {"reference", "5 % = 38.00 mmHg"},
                        {"tolerance", "+-3.90 mmHg"},
                        {"pass", true},
                        {"note", ""}};
    QJsonObject saved;
    saved[QLatin1String("notes")] = QStringLiteral("Bottle 4711, flow 200 ml/min");
    saved[QLatin1String("measurements")] = QJsonArray{m};
    // The file reportCapture looks to for saved notes and measurements of this capture.
    QFile f(earlierMeasurementsPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(saved).toJson());
    f.close();

    const QString pdf = dir_.filePath(QStringLiteral("measured.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    const QString text = pdfText(pdf);
    // The tolerance written "+-" is shown with the plus-minus sign, and the range's seconds with
    // two decimals.
    for (const QString& expected : {m["result"].toString(), m["reference"].toString(), QStringLiteral("\u00B13.90 mmHg"),
                                    QStringLiteral("12.50 s to 19.50 s"), QStringLiteral("Overall verdict: pass"),
                                    QStringLiteral("Bottle 4711")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
    }
    // With saved measurements, no automatic step results appear.
    QVERIFY(!text.contains(QStringLiteral("Step 1")));
    // No "+-" is left anywhere in the text.
    QVERIFY(!text.contains(QStringLiteral("+-")));
}

void TestReportPdf::savedNotesOnly()
{
    // Notes saved without measuring: the automatic results, with the notes.
    const QString cap = capture(QStringLiteral("notes.cap"));
    QFile f(earlierMeasurementsPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An empty measurements array counts as none saved, so the automatic results come in beside
    // the notes.
    f.write(R"({"notes": "Sensor warmed 30 min", "measurements": []})");
    f.close();
    const QString pdf = dir_.filePath(QStringLiteral("notes.pdf"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 0);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Sensor warmed 30 min")));
    QVERIFY(text.contains(QStringLiteral("Step 1 (rise)")));
}

void TestReportPdf::unreadableSavedMeasurementsAreAnError()
{
    // Saved measurements that cannot be read are said, not silently replaced by the automatic results.
    const QString cap = capture(QStringLiteral("broken.cap"));
    QFile f(earlierMeasurementsPathFor(cap));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Truncated JSON.
    f.write("{\"measurements\": [");
    f.close();
    const QString pdf = dir_.filePath(QStringLiteral("broken.pdf"));
    QString errText;
    QTextStream err(&errText);
    // Status 1, a message naming the record, and no PDF written from the automatic results.
    QCOMPARE(reportCapture(cap, pdf, err), 1);
    QVERIFY2(errText.contains(QStringLiteral("record")), qPrintable(errText));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReportPdf::neverReplaces()
{
    const QString cap = capture(QStringLiteral("again.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("taken.pdf"));
    // Four bytes already stand at OUT.
    QVERIFY(gascapture::write(pdf, "mine"));
    QString errText;
    QTextStream err(&errText);
    QCOMPARE(reportCapture(cap, pdf, err), 1);
    // One line on stderr says why, and the file's bytes are the same afterwards.
    QCOMPARE(errText.count(QLatin1Char('\n')), 1);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));
}

// The real program: --analyze and --report answer with no display at all.
void TestReportPdf::theProgramWithoutADisplay()
{
    const QString cap = capture(QStringLiteral("process.cap"));
    const QString pdf = dir_.filePath(QStringLiteral("process.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform forced, a program that needed a window system
    // could not start, so status 0 shows both options run without one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--analyze"), cap}, QStringList{QStringLiteral("--report"), cap, pdf}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        // TALVO_TO_PC_PATH is a macro giving the program's path.
        p.start(QStringLiteral(TALVO_TO_PC_PATH), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        // stderr becomes the failure message.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        if (args[0] == QLatin1String("--analyze"))
            QVERIFY(p.readAllStandardOutput().contains("\"stepCount\": 3"));
    }
    // The PDF is the one the second run, --report, wrote.
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Step 1 (rise)")));
}

// Text from outside, in each place the report shows it: all of it there,
// control characters and bidirectional overrides visible, no line forged.
void TestReportPdf::textShownAsItIs_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("result");
    // Lines each expected whole and on their own among the text's lines.
    QTest::addColumn<QStringList>("lines"); // each on a line of the text
    // A string expected once all white space is removed, so wrapping cannot hide it.
    QTest::addColumn<QString>("unbroken"); // in the text with all white space taken out

    QString notes;
    QStringList noteLines;
    // 600 lines run over several pages; every one must still be a line of the text, none lost at a
    // page break.
    for (int i = 1; i <= 600; ++i)
        noteLines << QStringLiteral("Note line %1 of 600").arg(i);
    QTest::newRow("600 lines of notes") << noteLines.join(QLatin1Char('\n')) << QString() << QString() << QString()
                                        << noteLines << QString();

    QString word;
    // Digits 0 to 9 over and over, one per turn, until 1024 of them.
    for (int i = 0; word.size() < 1024; ++i)
        word += QString::number(i % 10);
    // 5 letters of BEGIN, 1016 digits and 3 letters of END make 1024, so a cut at either end or in
    // the middle shows.
    word = QStringLiteral("BEGIN") + word.left(1024 - 8) + QStringLiteral("END");
    QCOMPARE(word.size(), 1024);
    QTest::newRow("a word of 1024 characters in the notes") << word << QString() << QString() << QString()
                                                            << QStringList() << word;
    QTest::newRow("a word of 1024 characters in a result") << QString() << QString() << QString() << word
                                                           << QStringList() << word;

    const QString forged = QStringLiteral("FAKE LINE: PASS");
    // The CR LF must be shown as <CR><LF> on the marker's own line, so "FAKE LINE: PASS" never
    // starts a line of its own.
    QTest::newRow("CR LF in a marker") << QString() << QStringLiteral("gas on\r\n") + forged << QString() << QString()
                                       << QStringList() << QStringLiteral("gason<CR><LF>FAKELINE:PASS");
    QTest::newRow("CR in the notes") << QStringLiteral("bottle 12\r") + forged << QString() << QString() << QString()
                                     << QStringList() << QStringLiteral("bottle12<CR>FAKELINE:PASS");
    QTest::newRow("CR LF in the capture's device") << QString() << QString()
                                                   << QStringLiteral("/dev/ttyS0\r\n") + forged << QString()
                                                   << QStringList() << QStringLiteral("/dev/ttyS0<CR><LF>FAKELINE:PASS");
    QTest::newRow("escape and NUL in a result") << QString() << QString() << QString()
                                                << QString::fromUtf8(QByteArray("38 mmHg\x1B[2K\0ok", 14)) << QStringList()
                                                << QStringLiteral("38mmHg<ESC>[2K<NUL>ok");
    // The override must be shown as <U+202E>, not turn the text around it.
    QTest::newRow("right-to-left override in a marker") << QString() << QStringLiteral("\u202Eevil") << QString()
                                                        << QString() << QStringList() << QStringLiteral("<U+202E>evil");
    // U+2028 would break the line if obeyed; it must be shown as <U+2028>.
    QTest::newRow("line separator in the notes") << QStringLiteral("one\u2028") + forged << QString() << QString()
                                                 << QString() << QStringList() << QStringLiteral("one<U+2028>FAKELINE:PASS");
}

void TestReportPdf::textShownAsItIs()
{
    QFETCH(QString, notes);
    QFETCH(QString, marker);
    QFETCH(QString, device);
    QFETCH(QString, result);
    QFETCH(QStringList, lines);
    QFETCH(QString, unbroken);

    ReportContent content;
    // Only the fields the row puts text in are filled besides the few every report has.
    content.programVersion = QStringLiteral("9.9.9");
    content.captureName = QStringLiteral("bench.tcap");
    content.sha256 = QString(64, QLatin1Char('a'));
    content.notes = notes;
    content.device = device;
    if (!marker.isEmpty())
        content.markers.push_back({12.5, marker});
    if (!result.isEmpty()) {
        analysis::MeasurementResult m;
        // Only the name and the result text; the other parts of the written result are left empty.
        m.written = analysis::WrittenResult{QStringLiteral("Accuracy"), result, {}, {}, {}};
        content.measurements.push_back(m);
    }
    // The data tag names the file, so the rows do not overwrite one another.
    const QString pdf = written(content, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pdf"));
    QVERIFY(!pdf.isEmpty());
    // A page break is a form feed before the page's first line.
    const QString text = pdfLines(pdf).replace(QLatin1Char('\f'), QLatin1Char('\n'));
    const QStringList textLines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(textLines.contains(line), qPrintable(line));
    QString bare = text;
    // Every white space character goes, newlines too, so a 1024-character word broken over several
    // lines is whole again.
    bare.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(bare.contains(unbroken), qPrintable(unbroken));
    for (const QString& line : textLines) {
        // No line of the text starts with the forged words, so no control character broke the
        // line.
        QVERIFY2(!line.trimmed().startsWith(QLatin1String("FAKE LINE")), qPrintable(line));
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Separator_Line, qPrintable(line));
    }
}

// A capture damaged part-way: a record whose bytes were read out of step
// (its time 24.8 days ahead), then one that goes back in time, then the
// rest of the capture. The report covers what comes before the damage and
// says so on page 1 and on stderr, with a status of its own.
void TestReportPdf::damagedCapture()
{
    const QString whole = capture(QStringLiteral("whole.cap"));
    QFile f(whole);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::vector<RecordAt> records = recordsOf(bytes);
    // Enough records that the one halfway lies well inside the capture.
    QVERIFY(records.size() > 100);
    const RecordAt& cut = records[records.size() / 2];
    const RecordAt& lastGood = records[records.size() / 2 - 1];
    // Before the record at cut come two records: one whose time is 0x80000000 ms, then one back at
    // cut's own time; the rest of the capture follows unchanged.
    const QByteArray damaged = bytes.left(cut.offset) + record('I', 0x80000000u, QByteArray("\x81\x10", 2))
        + record('I', cut.timeMs, QByteArray("\x81\x10", 2)) + bytes.mid(cut.offset);
    const QString cap = dir_.filePath(QStringLiteral("damaged.cap"));
    QVERIFY(gascapture::write(cap, damaged));

    const QString pdf = dir_.filePath(QStringLiteral("damaged.pdf"));
    QString errText;
    QTextStream err(&errText);
    // Neither 0 nor 1: a status of its own for a report written from a damaged capture.
    QCOMPARE(reportCapture(cap, pdf, err), kReportOfDamagedCapture);
    QCOMPARE(errText.count(QLatin1Char('\n')), 1);
    // The first bad record sits where cut stood, so that byte offset is where the damage is named.
    QVERIFY2(errText.contains(QStringLiteral("damaged at byte %1").arg(cut.offset)), qPrintable(errText));

    const QString page1 = pdfLines(pdf, 1, 1).simplified();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
    // The end shown is the start plus the time of the last record before the damage.
    const QString end = start.addMSecs(lastGood.timeMs).toString(Qt::ISODateWithMs);
    for (const QString& expected :
         {QStringLiteral("damaged at byte %1 of %2").arg(cut.offset).arg(damaged.size()),
          QStringLiteral("covers only the part before the damage"),
          QStringLiteral("0.000 s to %1 s").arg(QString::number(lastGood.timeMs / 1000.0, 'f', 3)),
          QStringLiteral("to ") + end, sha256sum(cap)}) {
        QVERIFY2(page1.contains(expected), qPrintable(expected + QStringLiteral(" in ") + page1));
    }
    QVERIFY2(!page1.contains(QStringLiteral("2025-12-31")), qPrintable(page1));

    // --help and the status agree.
    QVERIFY(commandLineHelp().contains(QStringLiteral("%1 when --report wrote the report of a capture damaged")
                                           .arg(kReportOfDamagedCapture)));
}

// The report is a PDF/A-1b whose structure qpdf and pdfinfo accept, and
// every page says which of how many it is.
void TestReportPdf::archiveFormatAndPageNumbers()
{
    ReportContent content;
    content.programVersion = QStringLiteral("9.9.9");
    content.captureName = QStringLiteral("archive.tcap");
    // 150 lines of notes run past one page, so page numbering is tested on more than one page.
    content.notes = QStringLiteral("line\n").repeated(150);
    const QString pdf = written(content, QStringLiteral("archive.pdf"));
    QVERIFY(!pdf.isEmpty());

    int status = -1;
    // qpdf must end with status 0 and say it found no errors.
    const QString check = QString::fromUtf8(output(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &status));
    QVERIFY2(status == 0, qPrintable(check));
    QVERIFY2(check.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(check));

    const QString info = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {pdf}, &status));
    QCOMPARE(status, 0);
    // Page count from pdfinfo, so the footers can be checked against it.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    QVERIFY2(pages.hasMatch(), qPrintable(info));
    const int count = pages.captured(1).toInt();
    QVERIFY(count >= 2);
    const QString meta = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}, &status));
    // XMP may hold the PDF/A identification as elements or as attributes; either is accepted.
    QVERIFY2(meta.contains(QStringLiteral("pdfaid:part>1<")) || meta.contains(QStringLiteral("pdfaid:part=\"1\"")),
             qPrintable(meta));
    QVERIFY2(meta.contains(QStringLiteral("pdfaid:conformance>B<"))
                 || meta.contains(QStringLiteral("pdfaid:conformance=\"B\"")),
             qPrintable(meta));
    // Every page's footer names its own number and the total.
    for (int page = 1; page <= count; ++page) {
        const QString text = pdfLines(pdf, page, page);
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(count)), qPrintable(text));
    }
}

// Many measurements make a table, a few dozen to a page, not a page each.
void TestReportPdf::manyMeasurementsAsATable()
{
    ReportContent content;
    content.programVersion = QStringLiteral("9.9.9");
    content.captureName = QStringLiteral("many.tcap");
    for (int i = 0; i < 600; ++i) {
        // As an earlier version kept them: text.
        analysis::MeasurementResult m;
        // Each measurement covers one second, i to i+1.
        m.range = {double(i), double(i) + 1};
        m.written = analysis::WrittenResult{QStringLiteral("Accuracy"), QStringLiteral("difference %1 mmHg").arg(i),
                                            QStringLiteral("38.00 mmHg"), QStringLiteral("+-3.90 mmHg"), {}};
        // Only measurement index 421, row 422 counted from 1, fails.
        m.pass = i != 421;
        content.measurements.push_back(m);
    }
    const QString pdf = written(content, QStringLiteral("many.pdf"));
    QVERIFY(!pdf.isEmpty());
    int status = -1;
    const QString info = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {pdf}, &status));
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    // 600 measurements on at most 30 pages is at least 20 a page.
    QVERIFY2(pages > 0 && pages <= 30, qPrintable(info));
    const QString rows = QString::fromUtf8(output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})).simplified();
    // The last row: number 600, its range with two decimals, "+-" shown as the plus-minus sign.
    QVERIFY2(rows.contains(QStringLiteral("600 Accuracy 599.00 s to 600.00 s difference 599 mmHg 38.00 mmHg \u00B13.90 mmHg pass")),
             qPrintable(rows.right(2000)));
    // The one failing row shows FAIL.
    QVERIFY(rows.contains(QStringLiteral("422 Accuracy 421.00 s to 422.00 s difference 421 mmHg 38.00 mmHg \u00B13.90 mmHg FAIL")));
    // The verdict on page 1, before the table's pages.
    QVERIFY(pdfLines(pdf, 1, 1).simplified().contains(
        QStringLiteral("Overall verdict: FAIL (1 of 600 judged measurements failed)")));
}

// A step whose edge the noise hid has levels but no times: the step table
// counts only the timed ones, and says how many were left out.
void TestReportPdf::untimedStepsAreNotCounted()
{
    ReportContent content;
    content.programVersion = QStringLiteral("9.9.9");
    content.captureName = QStringLiteral("steps.tcap");
    analysis::Step timed;
    timed.levelBefore = 0;
    timed.levelAfter = 38;
    timed.size = 38;
    timed.at10S = 10.0;
    // A rise from 10.0 s to 10.12 s, 120 ms.
    timed.at90S = 10.12;
    analysis::Step untimed = timed;
    untimed.at10S = 20.0;
    // A NaN 90 % time marks this step as not timed.
    untimed.at90S = std::numeric_limits<double>::quiet_NaN();
    untimed.notMeasurableReason = "noise";
    content.steps = {timed, untimed};
    const QString pdf = written(content, QStringLiteral("steps.pdf"));
    QVERIFY(!pdf.isEmpty());
    const QString rows
        = QString::fromUtf8(output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
              .simplified();
    // With only the timed step counted, the count is 1 and median, quartiles, minimum and maximum
    // are all 120.
    QVERIFY2(rows.contains(QStringLiteral("Rise time (10-90 %) 1 120 120 120 120 120")), qPrintable(rows));
    // The NaN must not reach the page as text.
    QVERIFY2(!rows.contains(QStringLiteral("nan"), Qt::CaseInsensitive), qPrintable(rows));
    // Both steps are counted here, and the untimed one is said to be left out.
    QVERIFY2(rows.contains(QStringLiteral("2 steps of the CO2 waveform, of which 1 could not be timed")), qPrintable(rows));
}

QTEST_MAIN(TestReportPdf)
#include "test_report_pdf.moc"
