// What the procedure runner adds to a live run at the board's rate: the
// runner gets every reading and waveform sample of an hour of board data
// (the simulator's generator through the program's decoder, made first and
// not timed) and a tick every 100 ms, as the window and --no-window give it.
// Two procedures: a settle step that never settles (the band checked every
// 200 ms over its 30 s hold, the most work a step does while it runs) and a
// drift step over the hour (the series kept, evaluated once at the end).
// The figure is the runner's CPU time as a share of one core over the
// board's time.
//
//   talvo_bench_procedure [--hours H]

#include "bench/BenchReport.h"
#include "board_sim/BoardGenerator.h"
#include "procedure/ProcedureFile.h"
#include "procedure/ProcedureRunner.h"
#include "telemetry/Decoder.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <variant>

namespace {

using Event = std::variant<Reading, WaveformSample>;

// Keeps every decoded event, to replay them to the runner without the decoder.
class Events final : public ReadingConsumer {
public:
    std::vector<Event> all;
    void reading(const Reading& r) override { all.emplace_back(r); }
    void waveform(const WaveformSample& s) override { all.emplace_back(s); }
    void textChanged(Readout, const QString&, std::int64_t) override {}
};

std::vector<Event> boardData(double hours)
{
    Events events;
    Decoder decoder(events);
    boardsim::BoardSettings settings;
    boardsim::GasSettings gas;
    gas.schedule = {{0, 5}};
    gas.noiseMmhg = 0.2;
    settings.gas = gas;
    boardsim::BoardGenerator board(settings);
    boardsim::Bytes bytes;
    for (std::int64_t ms = 0; ms < static_cast<std::int64_t>(hours * 3600 * 1000); ms += 100) {
        bytes.clear();
        board.generateUntil(boardsim::SimTime(ms * 1000), bytes);
        decoder.feed(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                     ms);
    }
    return std::move(events.all);
}

class NoLink final : public procedure::ProcedureLink {
public:
    bool sendCommand(std::string_view) override { return true; }
    void setMarker(const QString&) override {}
};

procedure::Procedure procedureOf(const std::string& step)
{
    const std::string text = "name = \"bench\"\nversion = \"1\"\n[[steps]]\n" + step;
    return std::get<procedure::Procedure>(procedure::parseProcedure(text, "bench.toml"));
}

// The runner's CPU seconds over the events.
double runnerCpu(const procedure::Procedure& procedure, const std::vector<Event>& events)
{
    NoLink link;
    std::int64_t now = 0;
    procedure::ProcedureRunner runner(procedure, link, [&now] { return now; });
    runner.start();
    std::int64_t nextTick = 100;
    const double start = benchreport::processCpuSeconds();
    for (const Event& e : events) {
        if (const auto* r = std::get_if<Reading>(&e)) {
            now = r->timeMs;
            runner.reading(*r);
        } else {
            const auto& s = std::get<WaveformSample>(e);
            now = s.timeMs;
            runner.waveform(s);
        }
        while (now >= nextTick) {
            runner.tick();
            nextTick += 100;
        }
    }
    return benchreport::processCpuSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption hoursOption(QStringLiteral("hours"), QStringLiteral("Hours of board data."),
                                         QStringLiteral("H"), QStringLiteral("1"));
    parser.addOption(hoursOption);
    parser.addHelpOption();
    parser.process(app);
    const double hours = parser.value(hoursOption).toDouble();

    const std::vector<Event> events = boardData(hours);
    std::fprintf(stderr, "%zu events in %.1f h of board data\n", events.size(), hours);
    const double boardSeconds = hours * 3600;

    const std::pair<const char*, const char*> cases[] = {
        {"settle", "kind = \"settle\"\nband = \"0.001 mmHg\"\nhold = \"30 s\"\nlongest = \"24 h\"\n"},
        {"drift", "kind = \"drift\"\nspan = \"24 h\"\nlimit = \"1 mmHg/h\"\n"},
    };
    for (const auto& [name, step] : cases) {
        const double cpu = runnerCpu(procedureOf(step), events);
        benchreport::result(QStringLiteral("procedure"), QStringLiteral("%1 step, share of a core").arg(name),
                            100.0 * cpu / boardSeconds, QStringLiteral("%"));
    }
    return 0;
}
