// How often a step's rise or fall time is given right, given wrong or called
// not measurable, over many noise seeds of the simulator's gas bench: four
// steps a run (two rises, two falls) between 2.6 % and 2.6 % plus the step
// (about 38 and 10 mmHg), with noise of 0.3, 1 and 2 mmHg,
// 20 s apart, sensors of 100 and 300 ms, 50 and 25 samples a second. A time is
// right within 20 ms or a sample period of the sensor's 10-90 % time. The
// runs are the truth test's, read back in-process as a port is read.
//
//   talvo_bench_step_times [--seeds N] [--first S]
//
// A table goes to standard error; the counts as RESULT lines to standard
// output. A time "not measurable" for another cause than noise, or a step
// not found, is counted apart: on these runs neither should happen.

#include "analysis/Steps.h"
#include "bench/BenchReport.h"
#include "tests/analysis/SimulatedBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Tally {
    int right = 0;
    int wrong = 0;
    int noisy = 0; // not measurable: noise
    int otherwise = 0; // not measurable for another cause
    double errorSum = 0; // of the times given, ms
    double worstMs = 0; // the largest error of a time given, signed
    void add(const analysis::Step& s, double truthS, double toleranceS)
    {
        if (!s.measurable()) {
            ++(s.notMeasurableReason.find("noise") != std::string::npos ? noisy : otherwise);
            return;
        }
        const double error = s.responseS() - truthS;
        ++(std::abs(error) <= toleranceS ? right : wrong);
        errorSum += error * 1000;
        if (std::abs(error * 1000) > std::abs(worstMs))
            worstMs = error * 1000;
    }
    int given() const { return right + wrong; }
    int all() const { return right + wrong + noisy + otherwise; }
};

struct Case {
    double stepPercent;
    double noise;
    double riseMs;
    int rate;
};

void print(const QString& name, const char* direction, const Tally& t)
{
    std::fprintf(
        stderr,
        "  %-5s %4d  right %4d  wrong %3d  not measurable %4d (%5.1f %%)%s  mean error %6.1f ms  worst %6.1f ms\n",
        direction, t.all(), t.right, t.wrong, t.noisy + t.otherwise,
        t.all() > 0 ? 100.0 * (t.noisy + t.otherwise) / t.all() : 0.0,
        t.otherwise > 0 ? qPrintable(QStringLiteral(" (%1 not for noise)").arg(t.otherwise)) : "",
        t.given() > 0 ? t.errorSum / t.given() : 0.0, t.worstMs);
    const QString key = name + QLatin1Char(' ') + QLatin1String(direction);
    benchreport::result("step times", key + " right", t.right, "times");
    benchreport::result("step times", key + " wrong", t.wrong, "times");
    benchreport::result("step times", key + " not measurable", t.noisy + t.otherwise, "times");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seeds", "Noise seeds per case, four steps each (default 50).", "N", "50"});
    parser.addOption({"first", "The first seed (default 1).", "S", "1"});
    parser.addOption({"show-wrong", "Describe each time given outside its tolerance."});
    parser.process(app);
    const int seeds = std::max(1, parser.value("seeds").toInt());
    const int first = std::max(1, parser.value("first").toInt());
    const bool showWrong = parser.isSet("show-wrong");

    Tally allRises;
    Tally allFalls;
    int missed = 0;
    for (const double noise : {0.3, 1.0, 2.0})
        for (const double percent : {5.0, 1.3})
            for (const double riseMs : {100.0, 300.0})
                for (const int rate : {50, 25}) {
                    const Case c{percent, noise, riseMs, rate};
                    const std::string high = std::to_string(2.6 + c.stepPercent);
                    boardsim::BoardSettings settings;
                    boardsim::GasSettings gas;
                    std::string error;
                    gas.schedule
                        = *boardsim::parseGasSchedule("2.6@0," + high + "@20,2.6@40," + high + "@60,2.6@80", error);
                    gas.riseMs = c.riseMs;
                    gas.noiseMmhg = c.noise;
                    settings.gas = gas;
                    Tally rises;
                    Tally falls;
                    const double tolerance = std::max(0.020, 1.0 / c.rate);
                    for (int seed = first; seed < first + seeds; ++seed) {
                        settings.seed = static_cast<std::uint32_t>(seed);
                        const analysis::RunInput capture
                            = simbench::run(settings, 100, c.rate, static_cast<std::uint32_t>(seed));
                        const analysis::Series wave = simbench::waveformOnBoardClock(capture, c.rate);
                        const std::vector<analysis::Step> steps = analysis::findSteps(wave, {});
                        if (steps.size() != 4)
                            ++missed;
                        for (std::size_t k = 0; k < steps.size(); ++k) {
                            const analysis::Step& s = steps[k];
                            (s.rising() ? rises : falls).add(s, c.riseMs / 1000, tolerance);
                            if (showWrong && s.measurable() && std::abs(s.responseS() - c.riseMs / 1000) > tolerance) {
                                // The 10 and 90 % points against the sensor's, a
                                // first-order lag from the switch 20 s apart.
                                const double tau = c.riseMs / 1000 / std::log(9.0);
                                const double switchS = 20.0 * static_cast<double>(k + 1);
                                std::fprintf(stderr,
                                             "wrong: %g mmHg noise on %g %% rise %g ms at %d /s, seed %d, step %zu: "
                                             "%.1f ms (+-%.1f), 10 %% %+.1f ms, 90 %% %+.1f ms\n",
                                             c.noise, c.stepPercent, c.riseMs, c.rate, seed, k + 1,
                                             s.responseS() * 1000, s.uncertaintyS * 1000,
                                             (s.at10S - switchS - tau * std::log(10.0 / 9)) * 1000,
                                             (s.at90S - switchS - tau * std::log(10.0)) * 1000);
                            }
                        }
                    }
                    const QString name = QStringLiteral("%1 mmHg noise on %2 % rise %3 ms at %4 /s")
                                             .arg(c.noise)
                                             .arg(c.stepPercent)
                                             .arg(c.riseMs)
                                             .arg(c.rate);
                    std::fprintf(stderr, "%s\n", qPrintable(name));
                    print(name, "rise", rises);
                    print(name, "fall", falls);
                    for (Tally* all : {&allRises, &allFalls}) {
                        const Tally& one = all == &allRises ? rises : falls;
                        all->right += one.right;
                        all->wrong += one.wrong;
                        all->noisy += one.noisy;
                        all->otherwise += one.otherwise;
                        all->errorSum += one.errorSum;
                        if (std::abs(one.worstMs) > std::abs(all->worstMs))
                            all->worstMs = one.worstMs;
                    }
                }
    std::fprintf(stderr, "all cases, seeds %d to %d\n", first, first + seeds - 1);
    print(QStringLiteral("all"), "rise", allRises);
    print(QStringLiteral("all"), "fall", allFalls);
    if (missed > 0)
        std::fprintf(stderr, "%d runs without their 4 steps\n", missed);
    benchreport::result("step times", "runs without their 4 steps", missed, "runs");
    return 0;
}
