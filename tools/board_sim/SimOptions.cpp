/*
 * Turns the simulator's command-line arguments into an OptionsOutcome: parseOptions builds a
 * one-use Parser over the list and runs it, and helpText gives the usage text. The parser walks
 * the arguments once with a shared index. Each argument goes through one(), which splits off an
 * inline "=value", handles the options that take no value and otherwise picks a member setter that
 * checks the value and writes it into the outcome's options or into the pending gas settings. The
 * first failure records an Invalid outcome and ends the walk, and help or version ends it too.
 * After the walk the serial-line choice is checked and the gas settings are checked and completed
 * together.
 */
#include "board_sim/SimOptions.h"

#include "board_sim/BoardText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace boardsim {

namespace {

// Accepts only text that from_chars consumes whole: "12" gives 12, while "12x", " 12", "+12" and
// "" give nothing, as does a value outside Number's range, such as "4294967296" for std::uint32_t.
// Unsigned types take no minus sign, and for double the words "inf" and "nan" do parse, so callers
// reject those themselves.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number n{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return n;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments)
        : args(arguments)
    {
    }

    // OptionsOutcome starts as Invalid, so the kind is set to Run first, and only fail() sets it
    // back. Help and Version count only if they come before a bad argument: "--help --bogus" shows
    // help, but "--bogus --help" is Invalid.
    OptionsOutcome run()
    {
        outcome.kind = OptionsOutcome::Kind::Run;
        for (; index < args.size(); ++index) {
            if (!one(args[index]))
                return outcome;
            if (outcome.kind == OptionsOutcome::Kind::Help || outcome.kind == OptionsOutcome::Kind::Version)
                return outcome;
        }
        // The line is checked only after every argument has been read. A repeated --pty or
        // --device keeps the last path, and mixing the two fails here rather than at the second
        // option.
        if (sawPty && sawDevice)
            fail("give either --pty or --device, not both");
        else if (!sawPty && !sawDevice)
            fail("give --pty PATH or --device PATH");
        else
            finishGas();
        return outcome;
    }

private:
    // A reference to the caller's list, so the Parser must not outlive it; parseOptions uses it
    // only as a temporary.
    const std::vector<std::string>& args;
    // Shared with takeValue, which moves it past a value taken from the next argument so that
    // run() does not read that value as an option.
    std::size_t index = 0;
    OptionsOutcome outcome;
    bool sawPty = false;
    bool sawDevice = false;
    // Gas work: the schedule, the breath simulator and the sensor options
    // that only mean something with one of them.
    GasSettings gas;
    // Separates an explicit --gas from the one-step schedule that finishGas fills in for the
    // breath simulator.
    bool sawSchedule = false;
    std::string sensorOption; // the first sensor option seen, for the error
    // Lets finishGas tell "--gas 5 --ie-from 10", which lacks --ie, apart from a run that has
    // both.
    bool sawBreathingFrom = false;

    // Gas work is on only with --gas or --ie; otherwise options.gas stays empty, and any sensor
    // option (--ie-from included) is an error naming the first one given. With --ie alone the
    // schedule becomes kBreathSimulatorPercent from 0 s, and the finished settings are copied into
    // the options only when every check has passed.
    void finishGas()
    {
        if (!sawSchedule && !gas.breathing) {
            if (!sensorOption.empty())
                fail(sensorOption + " needs --gas or --ie");
            return;
        }
        if (sawBreathingFrom && !gas.breathing) {
            fail("--ie-from needs --ie");
            return;
        }
        if (!sawSchedule)
            gas.schedule = {{0.0, kBreathSimulatorPercent}};
        outcome.options.gas = gas;
    }

    // Always returns false, so callers can end with "return fail(...)"; the walk stops at the
    // first failure, so its message is the one reported.
    bool fail(std::string message)
    {
        outcome.kind = OptionsOutcome::Kind::Invalid;
        outcome.error = std::move(message);
        return false;
    }

    // The option's value, from "--name=value" or the next argument.
    bool takeValue(std::string_view name, std::optional<std::string_view> inlineValue, std::string& value)
    {
        // An inline value is used even when it is empty: "--rr=" fails below and never takes the
        // next argument.
        if (inlineValue) {
            value = *inlineValue;
        } else if (index + 1 < args.size() && !args[index + 1].starts_with("--")) {
            // "--rr --fast" lacks the value; it does not make "--fast" the rate.
            value = args[++index];
        } else {
            value.clear();
        }
        // Only a leading "--" stops the next argument from being taken, so "--offset -10" gets
        // "-10" as its value.
        if (value.empty())
            return fail("option " + std::string(name) + " needs a value");
        return true;
    }

    bool setRate(const std::string& v)
    {
        // Whole numbers only, bounds inclusive: "15.5" fails as not whole, and "3" or "61" fail as
        // out of range.
        const auto bpm = parseNumber<int>(v);
        if (!bpm)
            return fail("--rr: '" + v + "' is not a whole number of breaths a minute");
        if (*bpm < kMinBreathsPerMinute || *bpm > kMaxBreathsPerMinute)
            return fail("--rr: " + v + " is outside " + std::to_string(kMinBreathsPerMinute) + ".."
                        + std::to_string(kMaxBreathsPerMinute) + " breaths a minute");
        outcome.options.breathsPerMinute = *bpm;
        return true;
    }

    bool setErrorText(const std::string& v)
    {
        // Text the board cannot send makes the conversion empty, which fails the option; otherwise
        // the codes replace any earlier --error.
        const auto codes = boardCodesFromUtf8(v);
        if (!codes)
            return fail("--error: the board can only send ASCII characters and the euro sign");
        outcome.options.errorText = *codes;
        return true;
    }

    bool setSeconds(const std::string& v)
    {
        // from_chars parses "inf" and "nan" as doubles, so the finiteness check is needed; zero
        // and negative values fail too.
        const auto s = parseNumber<double>(v);
        if (!s || !std::isfinite(*s) || *s <= 0)
            return fail("--seconds: '" + v + "' is not a positive number of seconds");
        outcome.options.seconds = *s;
        return true;
    }

    bool setByteLimit(const std::string& v)
    {
        // Zero is refused, and "-1" does not parse as unsigned, so both fail the option.
        const auto n = parseNumber<std::uint64_t>(v);
        if (!n || *n == 0)
            return fail("--bytes: '" + v + "' is not a positive whole number");
        outcome.options.byteLimit = *n;
        return true;
    }

    bool setSeed(const std::string& v)
    {
        // Unlike --bytes, zero is accepted; the range is the whole of std::uint32_t, and
        // "4294967296" fails as out of range.
        const auto n = parseNumber<std::uint32_t>(v);
        if (!n)
            return fail("--seed: '" + v + "' is not a whole number 0.."
                        + std::to_string(std::numeric_limits<std::uint32_t>::max()));
        outcome.options.seed = *n;
        return true;
    }

    bool setGas(const std::string& v)
    {
        std::string error;
        // parseGasSchedule fills `error` with the reason, which is reported after the option's
        // name; a second --gas replaces the first schedule.
        const auto schedule = parseGasSchedule(v, error);
        if (!schedule)
            return fail("--gas: " + error);
        gas.schedule = *schedule;
        sawSchedule = true;
        return true;
    }

    bool setBreathRatio(const std::string& v)
    {
        // A repeated --ie replaces the earlier ratio.
        const auto ratio = parseBreathRatio(v);
        if (!ratio)
            return fail("--ie: '" + v + "' is not INSPIRATION:EXPIRATION, e.g. 1:2");
        gas.breathing = *ratio;
        return true;
    }

    // A sensor option's value: a finite number from `low` up to `high`.
    bool setSensor(const std::string& name, const std::string& v, double low, double high, double& target)
    {
        // Both bounds are inclusive, so "--noise 20" passes and "--noise 20.5" fails. Only the
        // first sensor option seen is recorded, for finishGas's message.
        const auto n = parseNumber<double>(v);
        if (!n || !std::isfinite(*n) || *n < low || *n > high)
            return fail(name + ": '" + v + "' is not a number from " + formatted(low) + " to " + formatted(high));
        target = *n;
        if (sensorOption.empty())
            sensorOption = name;
        return true;
    }
    // Trims the six decimals of std::to_string for the error text: 60000 becomes "60000.000000",
    // then "60000.", then "60000"; 0.5 becomes "0.5" and -50 becomes "-50".
    static std::string formatted(double n)
    {
        std::string s = std::to_string(n);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    bool setRise(const std::string& v) { return setSensor("--rise-ms", v, 0, kMaxRiseMs, gas.riseMs); }
    bool setNoise(const std::string& v) { return setSensor("--noise", v, 0, kMaxNoiseMmhg, gas.noiseMmhg); }
    bool setDrift(const std::string& v)
    {
        return setSensor("--drift", v, -kMaxDriftMmhgPerHour, kMaxDriftMmhgPerHour, gas.driftMmhgPerHour);
    }

    bool setBreathingFrom(const std::string& v)
    {
        // Set before the value is checked; a bad value fails the whole parse anyway, so nothing
        // else sees it.
        sawBreathingFrom = true;
        return setSensor("--ie-from", v, 0, kMaxBreathingFromSeconds, gas.breathingFromSeconds);
    }
    bool setOffset(const std::string& v)
    {
        return setSensor("--offset", v, -kMaxOffsetMmhg, kMaxOffsetMmhg, gas.errors.offsetMmhg);
    }
    bool setGainError(const std::string& v)
    {
        return setSensor("--gain-error", v, -kMaxGainErrorPercent, kMaxGainErrorPercent, gas.errors.gainErrorPercent);
    }
    bool setWarmUp(const std::string& v)
    {
        return setSensor("--warm-up", v, 0, kMaxWarmUpSeconds, gas.errors.warmUpSeconds);
    }

    // Called only with "--pty" or "--device"; each call overwrites the kind and path, and run()
    // uses the two flags to catch a mix.
    bool setLine(std::string_view name, const std::string& path)
    {
        const bool pty = name == "--pty";
        (pty ? sawPty : sawDevice) = true;
        outcome.options.lineKind = pty ? LineKind::Pty : LineKind::Device;
        outcome.options.path = path;
        return true;
    }

    bool one(std::string_view arg)
    {
        // Only arguments that start with "--" are split, at the first '=': "--gas=0@0" gives the
        // name "--gas" and the value "0@0", while "-h=1" stays whole and is an unknown option.
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }

        // An inline value on --help or --version is ignored, so "--help=x" still shows help.
        if (name == "--help" || name == "-h") {
            outcome.kind = OptionsOutcome::Kind::Help;
            return true;
        }
        if (name == "--version") {
            outcome.kind = OptionsOutcome::Kind::Version;
            return true;
        }
        // --fast never takes the next argument, so "--fast 5" makes "5" an unexpected argument.
        if (name == "--fast") {
            if (inlineValue)
                return fail("option --fast takes no value");
            outcome.options.fast = true;
            return true;
        }

        using Setter = bool (Parser::*)(const std::string&);
        Setter setter = nullptr;
        if (name == "--rr")
            setter = &Parser::setRate;
        else if (name == "--error")
            setter = &Parser::setErrorText;
        else if (name == "--seconds")
            setter = &Parser::setSeconds;
        else if (name == "--bytes")
            setter = &Parser::setByteLimit;
        else if (name == "--seed")
            setter = &Parser::setSeed;
        else if (name == "--gas")
            setter = &Parser::setGas;
        else if (name == "--ie")
            setter = &Parser::setBreathRatio;
        else if (name == "--rise-ms")
            setter = &Parser::setRise;
        else if (name == "--noise")
            setter = &Parser::setNoise;
        else if (name == "--drift")
            setter = &Parser::setDrift;
        else if (name == "--ie-from")
            setter = &Parser::setBreathingFrom;
        else if (name == "--offset")
            setter = &Parser::setOffset;
        else if (name == "--gain-error")
            setter = &Parser::setGainError;
        else if (name == "--warm-up")
            setter = &Parser::setWarmUp;
        // The two line options go through setLine rather than a setter because setLine needs the
        // option's name to know which kind it is.
        const bool isLine = name == "--pty" || name == "--device";
        if (!setter && !isLine) {
            // The error quotes the whole argument, "=value" included.
            if (arg.starts_with("-"))
                return fail("unknown option '" + std::string(arg) + "'");
            return fail("unexpected argument '" + std::string(arg) + "'");
        }

        std::string value;
        if (!takeValue(name, inlineValue, value))
            return false;
        // A setter is null here only for the line options, so the member call is never made
        // through a null pointer.
        return isLine ? setLine(name, value) : (this->*setter)(value);
    }
};

} // namespace

OptionsOutcome parseOptions(const std::vector<std::string>& args)
{
    // A fresh Parser per call, so no state carries over from an earlier parse.
    return Parser(args).run();
}

std::string helpText(const std::string& program)
{
    // The ranges and defaults in this text are written out by hand, so changing
    // kMinBreathsPerMinute, a kMax constant or a SimOptions default means changing the text too.
    return "Usage: " + program
        + " (--pty PATH | --device PATH) [options]\n"
          "Simulates the CO2 monitor board on a serial line (9600 baud, 8-N-1, raw):\n"
          "sends a breathing capnogram and readouts, and prints every command it receives.\n"
          "\n"
          "  --pty PATH       create a pseudo-terminal and put a symbolic link to it at PATH\n"
          "                   (an old symbolic link there is replaced, any other file is not);\n"
          "                   the link is removed on exit\n"
          "  --device PATH    use an existing serial device instead, e.g. /dev/ttyUSB0\n"
          "  --rr BPM         respiration rate in breaths a minute, 4..60 (default 15;\n"
          "                   12..20 is usual for an adult at rest)\n"
          "  --error TEXT     send TEXT as the error text every 2 seconds (ASCII and €)\n"
          "  --fast           send as fast as the reader takes the bytes instead of at\n"
          "                   9600 baud; simulated time runs ahead (for benchmarks)\n"
          "  --seconds N      stop after N seconds (default: run until stopped)\n"
          "  --bytes N        stop after writing N bytes\n"
          "  --seed N         seed for the random variation, to repeat a run exactly\n"
          "  -h, --help       show this help\n"
          "  --version        show the version (the program's, which it comes with)\n"
          "\n"
          "Gas work (instead of a patient's capnogram):\n"
          "  --gas SCHEDULE   CO2 concentrations over time, PERCENT@SECONDS,...: e.g.\n"
          "                   0@0,5@20,0@40 is 0 %, 5 % from 20 s, 0 % from 40 s; a lone\n"
          "                   5 holds 5 %. mmHg = % x the pressure readout / 100; etCO2\n"
          "                   and inCO2 show the level, respiration shows 0\n"
          "  --ie I:E         breath simulator: a square wave at --rr breaths a minute,\n"
          "                   inspiration (0 %) to expiration (the --gas level, 5 % without\n"
          "                   --gas) as I:E, e.g. 1:2; etCO2 and inCO2 show each breath's\n"
          "                   highest and lowest CO2\n"
          "  --ie-from SECONDS\n"
          "                   the breath simulator starts at SECONDS; the gas is steady\n"
          "                   before (default 0)\n"
          "  --rise-ms N      the sensor's 10-90 % rise time, a first-order lag (default\n"
          "                   100; 0 follows the gas at once)\n"
          "  --noise MMHG     Gaussian measurement noise on the waveform (default 0)\n"
          "  --drift MMHG     drift of the reading, mmHg an hour (default 0)\n"
          "  --offset MMHG    the sensor's offset, -50..50 mmHg (default 0); a zero\n"
          "                   calibration (Z) on 0 % gas removes it\n"
          "  --gain-error PERCENT\n"
          "                   the sensor reads PERCENT too high (negative: too low),\n"
          "                   -50..50 (default 0); a 5 % calibration (5) on 5 % gas\n"
          "                   after a zero corrects it\n"
          "  --warm-up SECONDS\n"
          "                   the reading starts 10 mmHg high and settles over SECONDS,\n"
          "                   0..3600 (default 0: warm from the start)\n"
          "\n"
          "Options also take the form --name=value.\n"
          "Output: one line when ready, 'talvo_board_sim: serving on PATH -> /dev/pts/N';\n"
          "then one line per received command, 'command: TEXT (meaning)', or\n"
          "'unknown byte 0xNN' / 'unknown command \"TEXT\"' for what it cannot parse.\n"
          "Stops on SIGINT or SIGTERM. Exit status: 0 when stopped, 1 when the line\n"
          "cannot be opened, 2 for a bad command line.\n";
}

} // namespace boardsim
