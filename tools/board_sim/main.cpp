// talvo_board_sim: stands in for the CO2 monitor board on a serial line, so
// the program can be run and tested without the hardware.

#include "board_sim/BoardGenerator.h"
#include "board_sim/BoardLoop.h"
#include "board_sim/SerialLine.h"
#include "board_sim/SimOptions.h"
#include "board_sim/StopSignals.h"

#include <talvo/Version.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "talvo_board_sim";
constexpr int kExitFailure = 1;
constexpr int kExitBadCommandLine = 2;

void complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace boardsim;
    using namespace std::chrono_literals;

    // parseOptions expects the arguments without the program name, hence argv + 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const OptionsOutcome parsed = parseOptions(args);
    // Help and version print to stdout and exit 0; a bad command line prints to stderr and exits
    // 2.
    if (parsed.kind == OptionsOutcome::Kind::Help) {
        std::fputs(helpText(kProgram).c_str(), stdout);
        return 0;
    }
    if (parsed.kind == OptionsOutcome::Kind::Version) {
        std::printf("%s %s\n", kProgram, talvo::kVersion);
        return 0;
    }
    if (parsed.kind == OptionsOutcome::Kind::Invalid) {
        complain(parsed.error);
        std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
        return kExitBadCommandLine;
    }
    const SimOptions& options = parsed.options;

    // Handlers go in before the line is opened, so a stop signal arriving once a pseudo-terminal
    // link exists ends the run through the loop rather than killing the process.
    StopSignals stop;
    if (!stop.install()) {
        complain("cannot set up signal handling");
        return kExitFailure;
    }

    std::string error;
    const auto line = options.lineKind == LineKind::Pty ? SerialLine::createPty(options.path, error)
                                                        : SerialLine::openDevice(options.path, error);
    if (!line) {
        complain(error);
        return kExitFailure;
    }

    BoardSettings settings;
    settings.breathsPerMinute = options.breathsPerMinute;
    settings.errorText = options.errorText;
    settings.gas = options.gas;
    // Without --seed a fresh random seed is drawn, so two runs differ.
    settings.seed = options.seed ? *options.seed : std::random_device{}();
    bool problemReported = false;
    BoardGenerator board(settings, [&problemReported](const std::string& problem) {
        // Once is enough to point at the fault; the same one would repeat many times a second.
        if (!problemReported)
            complain(problem);
        problemReported = true;
    });

    // Flushed at once because stdout is block-buffered when it is a pipe, and a test waiting for
    // this line would otherwise wait.
    std::printf("%s: serving on %s\n", kProgram, line->where().c_str());
    std::fflush(stdout);

    BoardLoop loop(*line, board, stop, options, stdout);
    const bool ok = loop.run();
    if (!ok) {
        complain(loop.failure());
        return kExitFailure;
    }
    // Only a run that ended on its own limits waits; after SIGINT or SIGTERM the simulator exits
    // without giving the reader up to 2 s to drain the line.
    if (!stop.stopRequested())
        line->waitUntilRead(2s);
    return 0;
}
