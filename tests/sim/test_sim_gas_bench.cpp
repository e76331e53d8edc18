// The simulated gas bench: the sensor's offset, gain error and warm-up, how
// the zero and 5 % calibration commands correct them, and a breath simulator
// that starts during the run; read back through the program's decoder.

#include "board_sim/BoardGenerator.h"
#include "board_sim/CommandParser.h"
#include "protocol/CommandTexts.h"
#include "telemetry/Decoder.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using namespace std::chrono_literals;
using boardsim::SimTime;

namespace {

// Waveform samples, each with the simulated time it was decoded at.
class Samples final : public ReadingConsumer {
public:
    // Set by the runner before each slice of bytes is decoded, so every sample is stamped with the
    // end time of the slice that produced it.
    SimTime now{0};
    // Waveform levels in mmHg, in decode order.
    std::vector<std::pair<SimTime, double>> mmhg;
    std::vector<std::pair<SimTime, int>> respiration;

    // Only respiration readings are kept. Other readouts are ignored.
    void reading(const Reading& r) override
    {
        if (r.readout == Readout::Respiration)
            respiration.emplace_back(now, r.value);
    }
    // Samples arrive in tenths of mmHg, so 380 becomes 38.0.
    void waveform(const WaveformSample& s) override { mmhg.emplace_back(now, s.tenths / 10.0); }
    void textChanged(Readout, const QString&, std::int64_t) override {}

    // The mean level over [from, to).
    double mean(SimTime from, SimTime to) const
    {
        double sum = 0;
        int n = 0;
        for (const auto& [t, v] : mmhg) {
            if (t >= from && t < to) {
                sum += v;
                ++n;
            }
        }
        // With no samples in the window the result is NaN. Any abs(NaN - x) < tolerance check then
        // fails, so an empty window cannot pass as zero.
        return n ? sum / n : NAN;
    }
};

// Ties a board generator to the program's decoder. Members are built in declaration order, so
// samples exists before decoder is given it.
struct GasBench {
    explicit GasBench(const boardsim::GasSettings& gas)
        : decoder(samples)
        , board(settings(gas))
    {
    }
    // Default board settings with only the gas part replaced.
    static boardsim::BoardSettings settings(const boardsim::GasSettings& gas)
    {
        boardsim::BoardSettings s;
        s.gas = gas;
        return s;
    }
    // Steps board time 10 ms at a time and clips the last step to t, so going from 0 to 25 ms
    // takes steps to 10, 20 and 25. The loop ends only when generateUntil has moved board.now() up
    // to t.
    void runUntil(SimTime t)
    {
        while (board.now() < t) {
            samples.now = std::min(board.now() + 10ms, t);
            boardsim::Bytes bytes;
            board.generateUntil(samples.now, bytes);
            for (const std::uint8_t b : bytes)
                decoder.feed(b);
        }
    }
    void send(std::string_view text)
    {
        // The command text is turned into what the board handles and applied at the board's
        // current time.
        board.handle(boardsim::interpretCommand(text));
    }

    Samples samples;
    Decoder decoder;
    boardsim::BoardGenerator board;
};

// 5 % at the simulated board's pressure (758..762 mmHg).
constexpr double kFivePercentMmhg = 38.0;
// How far a window's mean may sit from the expected level, in mmHg.
constexpr double kTolerance = 0.3;

} // namespace

class TestSimGasBench : public QObject {
    Q_OBJECT

private slots:
    void calibrationCorrectsTheSensor_data();
    void calibrationCorrectsTheSensor();
    void warmUpSettlesOverItsTime();
    void breathSimulatorStartsWhenAsked();
};

void TestSimGasBench::calibrationCorrectsTheSensor_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("gainError");
    QTest::addColumn<bool>("zeroAt10s");
    QTest::addColumn<bool>("spanAt30s");
    // The level on zero gas before 10 s, on zero gas from 12 to 20 s and on
    // 5 % gas from 35 s.
    QTest::addColumn<double>("zeroBefore");
    QTest::addColumn<double>("zeroAfter");
    QTest::addColumn<double>("span");

    const double k = kFivePercentMmhg;
    // A board without errors reads 0 on zero gas and 38 on 5 % gas.
    QTest::newRow("good board") << 0.0 << 0.0 << false << false << 0.0 << 0.0 << k;
    // The offset adds to every reading, so the span reads 38 + 3 = 41.
    QTest::newRow("offset, not zeroed") << 3.0 << 0.0 << false << false << 3.0 << 3.0 << k + 3.0;
    // Zeroing at 10 s removes the offset from later readings, but the mean before 10 s still shows
    // it.
    QTest::newRow("offset, zeroed") << 3.0 << 0.0 << true << false << 3.0 << 0.0 << k;
    // A zero calibration cannot remove a gain error, so the span reads 38 × 1.1 = 41.8, and 34.2
    // in the next row.
    QTest::newRow("gain error, zeroed only") << 0.0 << 10.0 << true << false << 0.0 << 0.0 << k * 1.1;
    QTest::newRow("gain error low, zeroed only") << 0.0 << -10.0 << true << false << 0.0 << 0.0 << k * 0.9;
    // Zeroing on zero gas and then calibrating the span at 30 s on 5 % gas brings both levels back
    // to true.
    QTest::newRow("offset and gain, both calibrations") << 2.0 << 10.0 << true << true << 2.0 << 0.0 << k;
}

void TestSimGasBench::calibrationCorrectsTheSensor()
{
    QFETCH(double, offset);
    QFETCH(double, gainError);
    QFETCH(bool, zeroAt10s);
    QFETCH(bool, spanAt30s);
    QFETCH(double, zeroBefore);
    QFETCH(double, zeroAfter);
    QFETCH(double, span);

    boardsim::GasSettings gas;
    // Each pair is {seconds, percent}: 0 % from the start and 5 % from 20 s. riseMs 0 makes the
    // step immediate.
    gas.schedule = {{0, 0}, {20, 5}};
    gas.riseMs = 0;
    gas.errors.offsetMmhg = offset;
    gas.errors.gainErrorPercent = gainError;
    GasBench bench(gas);

    // The zero is sent while on zero gas and the span calibration after the switch to 5 %. The
    // three measured windows stay clear of the command times and the gas change.
    bench.runUntil(10s);
    if (zeroAt10s)
        bench.send(commands::Zero);
    bench.runUntil(30s);
    if (spanAt30s)
        bench.send(commands::FivePercentCal);
    bench.runUntil(40s);

    QVERIFY(std::abs(bench.samples.mean(2s, 10s) - zeroBefore) < kTolerance);
    QVERIFY(std::abs(bench.samples.mean(12s, 20s) - zeroAfter) < kTolerance);
    const double spanLevel = bench.samples.mean(35s, 40s);
    // On failure the measured span level is printed.
    QVERIFY2(std::abs(spanLevel - span) < kTolerance, qPrintable(QString::number(spanLevel)));
}

void TestSimGasBench::warmUpSettlesOverItsTime()
{
    boardsim::GasSettings gas;
    gas.schedule = {{0, 0}};
    // Zero gas throughout with a 60 s warm-up, run 10 s past it.
    gas.errors.warmUpSeconds = 60;
    GasBench bench(gas);
    bench.runUntil(70s);

    // High at first, falling all the way, within 0.1 mmHg once warm.
    const double first = bench.samples.mean(0s, 1s);
    // The first second reads high, above 8 mmHg, but never above the warm-up start level.
    QVERIFY(first > 8.0 && first <= boardsim::kWarmUpStartMmhg);
    QVERIFY(bench.samples.mean(10s, 11s) < first);
    QVERIFY(bench.samples.mean(30s, 31s) < bench.samples.mean(10s, 11s));
    // At 30 s the reading is still above 0.2, so the decay lasts the whole warm-up time instead of
    // settling early.
    QVERIFY(bench.samples.mean(30s, 31s) > 0.2);
    QVERIFY(std::abs(bench.samples.mean(60s, 70s)) < 0.1);

}

void TestSimGasBench::breathSimulatorStartsWhenAsked()
{
    // The board is built directly because the breath rate sits in BoardSettings, which GasBench
    // does not set.
    boardsim::BoardSettings settings;
    settings.breathsPerMinute = 20;
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    gas.riseMs = 0;
    gas.breathing = boardsim::BreathRatio{1, 1};
    gas.breathingFromSeconds = 10;
    settings.gas = gas;
    Samples samples;
    Decoder decoder(samples);
    boardsim::BoardGenerator board(settings);
    // Same 10 ms stepping as runUntil, but without clipping, so the last step may pass 25 s.
    while (board.now() < 25s) {
        samples.now = board.now() + 10ms;
        boardsim::Bytes bytes;
        board.generateUntil(samples.now, bytes);
        for (const std::uint8_t b : bytes)
            decoder.feed(b);
    }

    // Steady 5 % first, then a square wave between 0 and 5 % at 20 a minute.
    double low = 1e9;
    double high = -1e9;
    int rises = 0;
    // -1 marks that there is no previous sample yet.
    double last = -1;
    for (const auto& [t, v] : samples.mmhg) {
        if (t < 10s) {
            QVERIFY(std::abs(v - kFivePercentMmhg) < kTolerance);
        } else if (t >= 11s) {
            low = std::min(low, v);
            high = std::max(high, v);
            // Counts upward crossings of 19 mmHg, half of the 5 % level. The last >= 0 test keeps
            // the first sample from counting.
            rises += last >= 0 && last < 19 && v >= 19;
        }
        last = v;
    }
    QVERIFY(low < 0.1 && std::abs(high - kFivePercentMmhg) < kTolerance);
    // From 11 s to 25 s is 14 s. At 20 breaths a minute, one breath takes 3 s, so 4 or 5 rises fit
    // depending on phase.
    QVERIFY2(rises >= 4 && rises <= 5, qPrintable(QString::number(rises))); // 14 s at 3 s a breath
    for (const auto& [t, bpm] : samples.respiration)
        QCOMPARE(bpm, t < 10s ? 0 : 20);
}

QTEST_GUILESS_MAIN(TestSimGasBench)
#include "test_sim_gas_bench.moc"
