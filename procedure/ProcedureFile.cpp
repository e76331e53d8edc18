/*
 * Reads a TOML procedure text into a Procedure. The top level needs name and version texts that
 * are not empty, may have a [parameters] table, and must have a steps array that is not empty.
 * Each step is read by a StepReader according to its kind, and a field that no reader asked for is
 * refused. Content errors are thrown internally as a Refusal carrying the start position of the
 * offending node. parseProcedure turns a Refusal, or a TOML syntax error, into a ProcedureError
 * with file, line and column.
 */
#include "procedure/ProcedureFile.h"

#include "procedure/Quantity.h"
#include "protocol/CommandTexts.h"
#include "protocol/ReadoutTable.h"

#include <toml++/toml.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace procedure {

namespace {

// Thrown inside the reader to refuse the file at a place.
struct Refusal {
    // Where the offending node begins, so the error points at the value itself rather than at the
    // whole file.
    toml::source_position at;
    std::string message;
};

// A refusal abandons the whole read; no partly read Procedure is ever returned.
[[noreturn]] void refuse(const toml::node& node, std::string message)
{
    throw Refusal{node.source().begin, std::move(message)};
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// readStep checks kinds against this list, and kindList() names them in this order in its message.
const char* const kKinds[] = {"identity", "instruct", "command", "settle", "accuracy", "response", "respiration", "drift"};

std::string kindList()
{
    std::string list;
    for (const char* kind : kKinds)
        list += (list.empty() ? "" : ", ") + std::string(kind);
    return list;
}

// Only called with a kind already checked against kKinds, so anything not matched above is drift.
std::string titleFor(const std::string& kind)
{
    if (kind == "identity")
        return "Board identity";
    if (kind == "instruct")
        return "Instruction";
    if (kind == "command")
        return "Command";
    if (kind == "settle")
        return "Settle";
    if (kind == "accuracy")
        return "Accuracy";
    if (kind == "response")
        return "Response time";
    if (kind == "respiration")
        return "Respiration rate";
    return "Drift";
}

// Whether a readout may be watched by settle and drift: the waveform or a
// number in mmHg.
bool isMmhgReadout(std::string_view name)
{
    // The waveform is accepted by name before the table is searched.
    if (name == kWaveformInfo.name)
        return true;
    for (const ReadoutInfo& info : kReadoutTable) {
        // The first table entry with this name decides: it must be a number in mmHg. A name not
        // found in the table is refused too.
        if (info.name == name)
            return info.kind == ReadoutKind::Number && info.unit == "mmHg";
    }
    return false;
}

// One step table, read field by field; every field read is remembered so
// that a field left over (a typing mistake) is refused.
class StepReader {
public:
    // kind and name are marked used up front because readStep reads kind on its own, so finish()
    // never reports them as unknown.
    StepReader(const toml::table& step, int number, const std::string& kind, const toml::table* parameters)
        : step_(step)
        , parameters_(parameters)
        , where_("step " + std::to_string(number) + " (" + kind + ")")
    {
        used_.insert("kind");
        used_.insert("name");
    }

    // Prefixes the step's number and kind, e.g. "step 3 (settle): …".
    [[noreturn]] void fail(const toml::node& node, const std::string& message) const
    {
        refuse(node, where_ + ": " + message);
    }

    // Marks the key used even when absent; finish() only walks keys that are present, so that does
    // no harm.
    const toml::node* field(std::string_view key)
    {
        used_.insert(std::string(key));
        return step_.get(key);
    }

    // A text field, required or not.
    std::optional<std::string> text(std::string_view key, bool required)
    {
        const toml::node* node = field(key);
        // A missing required field is reported at the step table's position, a wrong type at the
        // field itself.
        if (!node) {
            if (required)
                fail(step_, "the field " + quoted(key) + " is missing");
            return std::nullopt;
        }
        if (!node->is_string())
            fail(*node, quoted(key) + " must be a text in quotes");
        return node->value<std::string>();
    }

    // A quantity field: a text with a unit, or "$name" of a parameter. The
    // converter's complaint is placed at the value (or at the parameter).
    template <typename T>
    std::optional<T> quantity(std::string_view key, bool required,
                              const std::function<std::optional<T>(std::string_view, std::string&)>& convert)
    {
        const toml::node* node = field(key);
        if (!node) {
            if (required)
                fail(step_, "the field " + quoted(key) + " is missing");
            return std::nullopt;
        }
        const toml::node* valueNode = node;
        std::string context = quoted(key);
        // A value starting with $ refers to a parameter. The parameter's node then takes the place
        // of the value, including its position in converter errors. Without a [parameters] table
        // every reference fails.
        if (node->is_string() && node->value<std::string>()->starts_with("$")) {
            const std::string name = node->value<std::string>()->substr(1);
            const toml::node* parameter = parameters_ ? parameters_->get(name) : nullptr;
            if (!parameter)
                fail(*node, quoted(key) + " names no parameter " + quoted(name));
            valueNode = parameter;
            context += " (parameter " + quoted(name) + ")";
        }
        std::string text;
        // A bare TOML number is printed to text, e.g. 30 gives "30", and goes through the same
        // converter as a quoted value, which decides whether a number without a unit is accepted.
        if (valueNode->is_string()) {
            text = *valueNode->value<std::string>();
        } else if (valueNode->is_number()) {
            std::ostringstream number;
            number << *valueNode->value<double>();
            text = number.str();
        } else {
            // fail() does not return, so an empty text never reaches the converter.
            fail(*valueNode, context + " must be a number with its unit in quotes, e.g. \"30 s\"");
        }
        std::string error;
        // The converter refuses by returning empty and filling error; its message is prefixed with
        // the field name, and the parameter name when there is one.
        const std::optional<T> value = convert(text, error);
        if (!value)
            fail(*valueNode, context + ": " + error);
        return value;
    }

    std::optional<double> duration(std::string_view key, bool required)
    {
        const auto value = quantity<double>(key, required, durationSeconds);
        // Checked after conversion: the seconds must lie in (0, kLongestStepS], which the message
        // calls 24 h. The error sits at the step's own field node, even when the value came from a
        // parameter.
        if (value && (*value <= 0 || *value > kLongestStepS))
            fail(*step_.get(key), quoted(key) + " must be more than 0 s and at most 24 h");
        return value;
    }

    std::optional<double> positive(std::string_view key, bool required,
                                   const std::function<std::optional<double>(std::string_view, std::string&)>& convert)
    {
        const auto value = quantity<double>(key, required, convert);
        // Zero and negative values are refused, reported at the step's field like duration().
        if (value && *value <= 0)
            fail(*step_.get(key), quoted(key) + " must be more than 0");
        return value;
    }

    std::optional<Co2Level> reference(std::string_view key, bool required)
    {
        const auto level = quantity<Co2Level>(key, required, co2Level);
        if (!level)
            return level;
        const bool percent = level->unit == Co2Level::Unit::Percent;
        // The upper limit follows the unit: kMaxReferencePercent for %, kMaxReferenceMmhg for
        // mmHg. The message prints that limit with the matching unit.
        const double most = percent ? kMaxReferencePercent : kMaxReferenceMmhg;
        if (level->value <= 0 || level->value > most) {
            std::ostringstream range;
            range << quoted(key) << ": the reference is out of range: more than 0 and at most " << most
                  << (percent ? " %" : " mmHg");
            fail(*step_.get(key), range.str());
        }
        return level;
    }

    std::optional<AccuracyTolerance> tolerance(std::string_view key, bool required)
    {
        // No range check beyond what accuracyTolerance itself refuses.
        return quantity<AccuracyTolerance>(key, required, accuracyTolerance);
    }

    std::string readout(std::string_view key)
    {
        const auto name = text(key, false);
        // An absent readout means the waveform; a given one must pass isMmhgReadout.
        if (!name)
            return std::string(kWaveformInfo.name);
        if (!isMmhgReadout(*name))
            fail(*step_.get(key), quoted(key) + ": " + quoted(*name)
                                      + " is not the waveform or a readout in mmHg (waveform, etco2, inco2)");
        return *name;
    }

    // Always required. The value must be a TOML integer, so neither 2.0 nor "2" is accepted, and
    // it must lie in [lowest, highest].
    int count(std::string_view key, int lowest, int highest)
    {
        const toml::node* node = field(key);
        if (!node)
            fail(step_, "the field " + quoted(key) + " is missing");
        if (!node->is_integer())
            fail(*node, quoted(key) + " must be a whole number");
        const auto n = *node->value<std::int64_t>();
        // Compared as a 64-bit value before the cast, so a huge number is refused instead of being
        // narrowed.
        if (n < lowest || n > highest)
            fail(*node, quoted(key) + " must be " + std::to_string(lowest) + " to " + std::to_string(highest));
        return static_cast<int>(n);
    }

    // Refuses a field nobody asked for.
    void finish() const
    {
        // Runs after the kind's reader, so every key it asked for is in used_; the first leftover
        // key in table order is refused at its own position.
        for (const auto& [key, node] : step_) {
            if (!used_.contains(std::string(key.str())))
                fail(node, "unknown field " + quoted(key.str()));
        }
    }

private:
    const toml::table& step_;
    const toml::table* parameters_;
    std::string where_;
    std::set<std::string> used_;
};

IdentityStep readIdentity(StepReader& r)
{
    // Every identity field is optional; an absent one becomes an empty text.
    IdentityStep step;
    step.given.serialNumber = r.text("serial", false).value_or("");
    step.given.firmware = r.text("firmware", false).value_or("");
    step.given.hardwareRevision = r.text("hardware", false).value_or("");
    step.given.operatorName = r.text("operator", false).value_or("");
    step.given.gasConcentration = r.text("gas", false).value_or("");
    step.given.gasCertificate = r.text("certificate", false).value_or("");
    return step;
}

InstructStep readInstruct(StepReader& r)
{
    // Without 'wait' the step waits for the operator (see needsOperator()).
    return InstructStep{*r.text("text", true), r.duration("wait", false)};
}

CommandStep readCommand(StepReader& r, const toml::table& table)
{
    const std::string name = *r.text("command", true);
    // Present, since the required read above returned; used as the position of the unknown-command
    // message.
    const toml::node& at = *table.get("command");
    CommandStep step;
    // Reads the required 'value' in the given unit and rounds it to the nearest whole number, e.g.
    // 99.6 in ml/min becomes 100 and selects Flow100.
    const auto amount = [&](std::string_view unit) {
        const auto value = r.quantity<double>("value", true, [unit](std::string_view text, std::string& error) {
            return inUnit(text, unit, error);
        });
        // Safe to dereference: quantity() fails rather than return empty for a required field.
        return static_cast<int>(std::lround(*value));
    };
    // Reported at the 'value' node, which exists because amount() has read it.
    const auto badValue = [&](const std::string& allowed) {
        r.fail(*table.get("value"), "'value' for " + quoted(name) + " must be " + allowed);
    };
    // zero and five_percent read no value; a 'value' field given with them stays unread and
    // finish() refuses it.
    if (name == "zero") {
        step.kind = CommandStep::Kind::Zero;
        step.text = commands::Zero;
    } else if (name == "five_percent") {
        step.kind = CommandStep::Kind::FivePercent;
        step.text = commands::FivePercentCal;
    } else if (name == "flow") {
        step.kind = CommandStep::Kind::Flow;
        step.amount = amount("ml/min");
        if (step.amount == 60)
            step.text = commands::Flow60;
        else if (step.amount == 100)
            step.text = commands::Flow100;
        else if (step.amount == 150)
            step.text = commands::Flow150;
        else
            badValue("60, 100 or 150 ml/min");
    } else if (name == "waveform_rate") {
        step.kind = CommandStep::Kind::WaveformRate;
        step.amount = amount("Hz");
        if (step.amount == 50)
            step.text = commands::Rate50;
        else if (step.amount == 25)
            step.text = commands::Rate25;
        else
            badValue("25 or 50 Hz");
    } else if (name == "n2o" || name == "o2") {
        const bool n2o = name == "n2o";
        step.kind = n2o ? CommandStep::Kind::N2o : CommandStep::Kind::O2;
        step.amount = amount("%");
        const int lowest = n2o ? 0 : 20;
        const int highest = n2o ? 80 : 90;
        // Checks tens first, then the range: n2o accepts 0 to 80, o2 accepts 20 to 90.
        if (step.amount % 10 != 0 || step.amount < lowest || step.amount > highest)
            badValue(std::to_string(lowest) + " to " + std::to_string(highest) + " % in tens");
        // The command is the prefix character followed by the tens digit, e.g. 40 % gives the
        // prefix then '4'. The range keeps the digit between 0 and 9.
        step.text = std::string(1, n2o ? commands::N2oPrefix : commands::O2Prefix)
            + static_cast<char>('0' + step.amount / 10);
    } else {
        r.fail(at, "unknown command " + quoted(name) + "; the commands are zero, five_percent, flow, waveform_rate, "
                                                       "n2o, o2");
    }
    return step;
}

SettleStep readSettle(StepReader& r)
{
    SettleStep step;
    step.readout = r.readout("readout");
    step.bandMmhg = *r.positive("band", true, mmhg);
    step.holdS = *r.duration("hold", true);
    step.longestS = *r.duration("longest", true);
    return step;
}

AccuracyStep readAccuracy(StepReader& r)
{
    AccuracyStep step;
    step.reference = *r.reference("reference", true);
    step.spanS = *r.duration("span", true);
    step.tolerance = *r.tolerance("tolerance", true);
    return step;
}

ResponseStep readResponse(StepReader& r)
{
    ResponseStep step;
    // A whole number from 1 to kMaxSwitches, always required.
    step.switches = r.count("switches", 1, kMaxSwitches);
    // Without an interval the operator marks each switch; each limit left out stays empty.
    step.intervalS = r.duration("interval", false);
    step.riseLimitS = r.duration("rise", false);
    step.fallLimitS = r.duration("fall", false);
    step.delayLimitS = r.duration("delay", false);
    step.totalLimitS = r.duration("total", false);
    // Optional; when absent the default of 5 mmHg stays.
    if (const auto minStep = r.positive("min_step", false, mmhg))
        step.minStepMmhg = *minStep;
    return step;
}

RespirationStep readRespiration(StepReader& r)
{
    RespirationStep step;
    step.rateBpm = *r.positive("rate", true, breathsPerMinute);
    step.toleranceBpm = *r.positive("tolerance", true, breathsPerMinute);
    step.spanS = *r.duration("span", true);
    step.etco2Reference = r.reference("etco2_reference", false);
    // etco2_tolerance is required exactly when etco2_reference is given; without a reference it
    // may still be given, and it is kept.
    if (const auto tolerance = r.tolerance("etco2_tolerance", step.etco2Reference.has_value()))
        step.etco2Tolerance = *tolerance;
    return step;
}

DriftStep readDrift(StepReader& r)
{
    DriftStep step;
    step.readout = r.readout("readout");
    step.spanS = *r.duration("span", true);
    step.limitPerHour = *r.positive("limit", true, mmhgPerHour);
    return step;
}

Step readStep(const toml::node& node, int number, const toml::table* parameters)
{
    // kind is checked before the reader is built, so the reader's prefix can name the kind.
    const toml::table* table = node.as_table();
    if (!table)
        refuse(node, "step " + std::to_string(number) + " is not a table; write each step as [[steps]]");
    const toml::node* kindNode = table->get("kind");
    if (!kindNode)
        refuse(node, "step " + std::to_string(number) + ": the field 'kind' is missing");
    if (!kindNode->is_string())
        refuse(*kindNode, "step " + std::to_string(number) + ": 'kind' must be a text in quotes");
    Step step;
    step.kind = *kindNode->value<std::string>();
    // The line where the step's table starts, kept for reporting.
    step.line = static_cast<int>(node.source().begin.line);
    bool known = false;
    for (const char* kind : kKinds)
        known = known || step.kind == kind;
    if (!known)
        refuse(*kindNode, "step " + std::to_string(number) + ": unknown step kind " + quoted(step.kind)
                              + "; the kinds are " + kindList());

    StepReader r(*table, number, step.kind, parameters);
    // The optional 'name' becomes the title; without it the title is made from the kind.
    const auto name = r.text("name", false);
    step.title = name ? *name : titleFor(step.kind);
    if (step.kind == "identity")
        step.detail = readIdentity(r);
    else if (step.kind == "instruct")
        step.detail = readInstruct(r);
    else if (step.kind == "command")
        step.detail = readCommand(r, *table);
    else if (step.kind == "settle")
        step.detail = readSettle(r);
    else if (step.kind == "accuracy")
        step.detail = readAccuracy(r);
    else if (step.kind == "response")
        step.detail = readResponse(r);
    else if (step.kind == "respiration")
        step.detail = readRespiration(r);
    else
        step.detail = readDrift(r);
    // Only after the kind's reader, so that every field it uses is marked.
    r.finish();
    return step;
}

std::string topText(const toml::table& root, std::string_view key)
{
    const toml::node* node = root.get(key);
    if (!node)
        refuse(root, "the field " + quoted(key) + " is missing at the top of the file");
    // Refused when it is not a text, or when it is empty.
    if (!node->is_string() || node->value<std::string>()->empty())
        refuse(*node, quoted(key) + " must be a text in quotes, not empty");
    return *node->value<std::string>();
}

Procedure readProcedure(const toml::table& root, const std::string& fileName)
{
    Procedure procedure;
    procedure.file = fileName;
    procedure.name = topText(root, "name");
    procedure.version = topText(root, "version");
    const toml::table* parameters = nullptr;
    // When present, parameters must be a table. Its entries are only looked up through $
    // references, so unused or misspelt parameters are not refused.
    if (const toml::node* node = root.get("parameters")) {
        parameters = node->as_table();
        if (!parameters)
            refuse(*node, "'parameters' must be a table: [parameters]");
    }
    // Top-level keys are checked before the steps, so an unknown key is reported even when the
    // steps are wrong too.
    for (const auto& [key, node] : root) {
        if (key != "name" && key != "version" && key != "parameters" && key != "steps")
            refuse(node, "unknown field " + quoted(key.str()) + " at the top of the file");
    }
    const toml::node* stepsNode = root.get("steps");
    const toml::array* steps = stepsNode ? stepsNode->as_array() : nullptr;
    // A missing, non-array or empty steps field is refused with one message, placed at the steps
    // node when there is one and otherwise at the root.
    if (!steps || steps->empty())
        refuse(stepsNode ? *stepsNode : static_cast<const toml::node&>(root),
               "the procedure has no steps; add them as [[steps]] tables");
    int number = 0;
    // Steps are numbered from 1 in file order; the first refused step stops the read.
    for (const toml::node& node : *steps)
        procedure.steps.push_back(readStep(node, ++number, parameters));
    return procedure;
}

} // namespace

bool Step::needsOperator() const
{
    // Only instruct steps without a wait and response steps without an interval return true.
    if (const auto* instruct = std::get_if<InstructStep>(&detail))
        return !instruct->waitS;
    if (const auto* response = std::get_if<ResponseStep>(&detail))
        return !response->intervalS;
    return false;
}

std::string ProcedureError::text() const
{
    // A line of 0 or less means no position, giving "file: message"; otherwise "file:line:column:
    // message", e.g. "p.toml:12:5: …".
    if (line <= 0)
        return file + ": " + message;
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

ProcedureOutcome parseProcedure(std::string_view text, const std::string& fileName)
{
    try {
        // Syntax errors arrive as toml::parse_error with their own position; content errors arrive
        // as Refusal.
        const toml::table root = toml::parse(text, fileName);
        return readProcedure(root, fileName);
    } catch (const toml::parse_error& e) {
        return ProcedureError{fileName, static_cast<int>(e.source().begin.line),
                              static_cast<int>(e.source().begin.column), std::string(e.description())};
    } catch (const Refusal& r) {
        return ProcedureError{fileName, static_cast<int>(r.at.line), static_cast<int>(r.at.column), r.message};
    }
}

ProcedureOutcome readProcedureFile(const std::string& path)
{
    // Opened in binary mode so the text reaches the parser byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ProcedureError{path, 0, 0, "cannot be read"};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return ProcedureError{path, 0, 0, "cannot be read"};
    return parseProcedure(content.str(), path);
}

} // namespace procedure
