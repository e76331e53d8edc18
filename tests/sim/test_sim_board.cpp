// The simulated board's behaviour over simulated time, read back through the
// program's decoder: what a viewer would see, and how commands change it.

#include "board_sim/BoardGenerator.h"
#include "board_sim/BoardText.h"
#include "board_sim/CommandParser.h"
#include "protocol/ReadoutTable.h"
#include "telemetry/Decoder.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <map>
#include <variant>

using namespace std::chrono_literals;
using boardsim::BoardGenerator;
using boardsim::BoardSettings;
using boardsim::SimTime;

namespace {

// Keeps every readout text with the simulated time it arrived at.
class Recorder final : public ReadingConsumer {
public:
    SimTime now{0};
    std::map<Readout, std::vector<std::pair<SimTime, QString>>> texts;
    std::vector<int> samples;

    void reading(const Reading& r) override
    {
        const bool tenths = readoutInfo(r.readout).scale == ReadoutScale::Tenths;
        texts[r.readout].emplace_back(now, tenths ? Decoder::tenthsText(r.value, u'.') : QString::number(r.value));
    }
    // On the chart's scale, as drawn.
    void waveform(const WaveformSample& s) override { samples.push_back(Decoder::roundedTenths(s.tenths)); }
    void textChanged(Readout readout, const QString& text, std::int64_t) override
    {
        texts[readout].emplace_back(now, text);
    }

    std::vector<double> numbers(Readout readout) const
    {
        std::vector<double> out;
        if (const auto it = texts.find(readout); it != texts.end()) {
            for (const auto& entry : it->second)
                out.push_back(entry.second.toDouble());
        }
        return out;
    }
    void clear()
    {
        texts.clear();
        samples.clear();
    }
};

// A board and a decoder reading it from the very first byte.
struct Bench {
    explicit Bench(BoardSettings settings = {})
        : decoder(recorder)
        , board(settings)
    {
    }

    // Generates up to `t`, feeding the bytes in slices so every text is
    // stamped with about the time it was sent.
    void runUntil(SimTime t)
    {
        while (board.now() < t) {
            recorder.now = std::min(board.now() + 10ms, t);
            boardsim::Bytes bytes;
            board.generateUntil(recorder.now, bytes);
            for (const std::uint8_t b : bytes)
                decoder.feed(b);
        }
    }
    void runFor(SimTime span) { runUntil(board.now() + span); }

    void send(const QByteArray& commandBytes)
    {
        boardsim::CommandParser parser;
        for (const auto& item : parser.feed(commandBytes.toStdString())) {
            if (const auto* command = std::get_if<boardsim::Command>(&item))
                board.handle(*command);
        }
    }

    Recorder recorder;
    Decoder decoder;
    BoardGenerator board;
};

BoardSettings settingsWithRate(int bpm)
{
    BoardSettings s;
    s.breathsPerMinute = bpm;
    return s;
}

// Breaths counted as rising edges through 20 mmHg.
int countBreaths(const std::vector<int>& samples)
{
    int breaths = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        breaths += samples[i - 1] < 20 && samples[i] >= 20;
    return breaths;
}

} // namespace

Q_DECLARE_METATYPE(Readout)

class TestSimBoard : public QObject {
    Q_OBJECT

private slots:
    void readoutsAreRealistic_data();
    void readoutsAreRealistic();
    void flowFollowsCommands_data();
    void flowFollowsCommands();
    void calibrationShowsInStatus_data();
    void calibrationShowsInStatus();
    void waveformRateFollowsCommands_data();
    void waveformRateFollowsCommands();
    void breathsFollowTheRate_data();
    void breathsFollowTheRate();
    void curveMatchesItsReadouts();
    void errorTextOnlyWhenAsked();
    void readerJoiningMidStreamReadsCorrectly();
};

void TestSimBoard::readoutsAreRealistic_data()
{
    QTest::addColumn<Readout>("readout");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");

    QTest::newRow("etCO2") << Readout::Etco2 << 35.0 << 41.0;
    QTest::newRow("inCO2") << Readout::Inco2 << 0.0 << 2.0;
    QTest::newRow("respiration") << Readout::Respiration << 15.0 << 15.0;
    QTest::newRow("FiO2") << Readout::Fio2 << 20.5 << 21.5;
    QTest::newRow("pressure") << Readout::Pressure << 755.0 << 765.0;
    QTest::newRow("temperature") << Readout::Temperature << 34.5 << 35.5;
    QTest::newRow("flow") << Readout::Flowrate << 98.0 << 102.0;
}

void TestSimBoard::readoutsAreRealistic()
{
    QFETCH(Readout, readout);
    QFETCH(double, low);
    QFETCH(double, high);

    Bench bench;
    bench.runUntil(20s);
    const auto& texts = bench.recorder.texts[readout];
    QVERIFY(!texts.empty());
    // A viewer sees every readout within a second of the start, and then a
    // few times a second.
    QVERIFY(texts.front().first < 1s);
    QVERIFY(texts.size() >= 20 && texts.size() <= 100);
    for (const double v : bench.recorder.numbers(readout)) {
        if (v < low || v > high)
            QFAIL(qPrintable(QStringLiteral("%1 outside %2..%3").arg(v).arg(low).arg(high)));
    }
    QCOMPARE(bench.decoder.statusText(), QStringLiteral(" OK"));
}

void TestSimBoard::flowFollowsCommands_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<int>("flow");

    QTest::newRow("F0") << QByteArray("F0") << 60;
    QTest::newRow("F1 after F0") << QByteArray("F0F1") << 100;
    QTest::newRow("F2") << QByteArray("F2") << 150;
    QTest::newRow("start-up f1 after F2") << QByteArray("F2f1") << 100;
}

void TestSimBoard::flowFollowsCommands()
{
    QFETCH(QByteArray, commands);
    QFETCH(int, flow);

    Bench bench;
    bench.runUntil(1s);
    bench.send(commands);
    bench.recorder.clear();
    bench.runFor(2s);

    const auto flows = bench.recorder.numbers(Readout::Flowrate);
    QVERIFY(flows.size() >= 3);
    for (const double v : flows)
        QVERIFY2(std::abs(v - flow) <= 2, qPrintable(QString::number(v)));
    // The new flow shows at once, not at the next regular readout.
    QCOMPARE(bench.recorder.texts[Readout::Flowrate].front().first, 1s + 10ms);
}

void TestSimBoard::calibrationShowsInStatus_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("status");

    QTest::newRow("zero") << QByteArray("Z") << QStringLiteral(" ZERO");
    QTest::newRow("5 %") << QByteArray("5") << QStringLiteral(" CAL 5%");
}

void TestSimBoard::calibrationShowsInStatus()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, status);

    Bench bench;
    bench.runUntil(2s);
    QCOMPARE(bench.decoder.statusText(), QStringLiteral(" OK"));
    bench.send(command);
    bench.runFor(100ms);
    QCOMPARE(bench.decoder.statusText(), status);
    bench.runFor(3s);
    QCOMPARE(bench.decoder.statusText(), status);
    bench.runFor(3s);
    QCOMPARE(bench.decoder.statusText(), QStringLiteral(" OK"));
}

void TestSimBoard::waveformRateFollowsCommands_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<int>("perSecond");

    QTest::newRow("default") << QByteArray() << 50;
    QTest::newRow("S1") << QByteArray("S1") << 25;
    QTest::newRow("S0 after S1") << QByteArray("S1S0") << 50;
    QTest::newRow("start-up s0 after S1") << QByteArray("S1s0") << 50;
}

void TestSimBoard::waveformRateFollowsCommands()
{
    QFETCH(QByteArray, commands);
    QFETCH(int, perSecond);

    Bench bench;
    bench.runUntil(1s);
    bench.send(commands);
    bench.runFor(1s); // let a pending sample at the old rate go by
    bench.recorder.clear();
    bench.runFor(10s);
    QCOMPARE(int(bench.recorder.samples.size()), perSecond * 10);
}

void TestSimBoard::breathsFollowTheRate_data()
{
    QTest::addColumn<int>("bpm");
    QTest::newRow("12") << 12;
    QTest::newRow("15") << 15;
    QTest::newRow("20") << 20;
    QTest::newRow("60") << 60;
}

void TestSimBoard::breathsFollowTheRate()
{
    QFETCH(int, bpm);

    Bench bench(settingsWithRate(bpm));
    bench.runUntil(60s);
    const int breaths = countBreaths(bench.recorder.samples);
    QVERIFY2(std::abs(breaths - bpm) <= 1, qPrintable(QString::number(breaths)));
    for (const double v : bench.recorder.numbers(Readout::Respiration))
        QCOMPARE(v, double(bpm));
}

void TestSimBoard::curveMatchesItsReadouts()
{
    // The chart shows whole mmHg; the plateau's top must meet the etCO2
    // readouts and the baseline the inCO2 ones.
    Bench bench;
    bench.runUntil(30s);
    const auto etco2 = bench.recorder.numbers(Readout::Etco2);
    const auto inco2 = bench.recorder.numbers(Readout::Inco2);
    const auto& samples = bench.recorder.samples;
    const int top = *std::max_element(samples.begin(), samples.end());
    const int bottom = *std::min_element(samples.begin(), samples.end());
    QVERIFY2(std::abs(top - *std::max_element(etco2.begin(), etco2.end())) <= 1, qPrintable(QString::number(top)));
    QVERIFY2(bottom <= *std::max_element(inco2.begin(), inco2.end()) + 1, qPrintable(QString::number(bottom)));
    // Most of a breath is either plateau or baseline, little is in between.
    const auto between = std::count_if(samples.begin(), samples.end(), [](int v) { return v > 5 && v < 30; });
    QVERIFY(between < static_cast<long>(samples.size()) / 5);
}

void TestSimBoard::errorTextOnlyWhenAsked()
{
    Bench quiet;
    quiet.runUntil(5s);
    QVERIFY(quiet.recorder.texts[Readout::Error].empty());

    BoardSettings settings;
    settings.errorText = *boardsim::boardCodesFromUtf8("Pump \xE2\x82\xAC");
    Bench failing(settings);
    failing.runUntil(1s);
    QCOMPARE(failing.decoder.errorText(), QStringLiteral(" Pump \u20AC"));
    failing.runUntil(5s);
    QCOMPARE(failing.decoder.errorText(), QStringLiteral(" Pump \u20AC"));
}

void TestSimBoard::readerJoiningMidStreamReadsCorrectly()
{
    // The board runs on while a new reader's decoder starts from scratch;
    // once told, the board sends headers afresh so nothing is misread, and
    // the texts at once so the reader need not wait for their turn.
    BoardSettings settings;
    settings.errorText = "Pump";
    Bench bench(settings);
    // Stopped between two waveform samples with no readout in between.
    bench.runUntil(5s + 445ms);
    bench.board.readerJoined();

    Recorder joined;
    Decoder fresh(joined);
    const auto feedUntil = [&](SimTime t) {
        boardsim::Bytes bytes;
        bench.board.generateUntil(t, bytes);
        for (const std::uint8_t b : bytes)
            fresh.feed(b);
    };
    feedUntil(5s + 450ms);
    QCOMPARE(fresh.statusText(), QStringLiteral(" OK"));
    QCOMPARE(fresh.errorText(), QStringLiteral(" Pump"));

    feedUntil(8s);
    QVERIFY(!joined.samples.empty());
    for (const double v : joined.numbers(Readout::Etco2))
        QVERIFY2(v >= 35 && v <= 41, qPrintable(QString::number(v)));
    for (const int v : joined.samples)
        QVERIFY2(v <= 45, qPrintable(QString::number(v)));
}

QTEST_GUILESS_MAIN(TestSimBoard)
#include "test_sim_board.moc"
