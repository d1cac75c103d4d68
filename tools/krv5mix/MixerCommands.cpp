/*
 * Runs krv5mix's commands on one card's mixer device. RunCommand matches the first word against
 * kCommands and passes the rest to that command. Each command checks its argument count, builds a
 * Session that finds the card host's mixer devices and picks the one --card names, then prints
 * controls read by ReadControl as text or JSON. Set reads a control to learn how to parse the
 * words, writes the values and reads it back. Watch's callback feeds a ChangeQueue from the
 * backend's thread, and the calling thread prints each change. Check turns any failing mixer call
 * into CommandFailed.
 */
#include "tools/krv5mix/MixerCommands.h"

#include "tools/krv5mix/SettingsFileCommands.h"

#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/TransportFilter.h"
#include "tools/krv5ctl/Errors.h"
#include "tools/krv5ctl/JsonObject.h"

#include "transport/CardAddress.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace krv5mix {

namespace {

using krv5ctl::CommandFailed;
using krv5ctl::JsonArray;
using krv5ctl::JsonObject;
using krv5ctl::JsonQuote;
using krv5ctl::UsageError;
using krv5mixer::ControlInfo;
using krv5mixer::LineInfo;
using krv5mixer::MixerDevice;
using krv5mixer::MixerResult;
using Args = std::span<const std::string>;

constexpr char kHelp[] =
    "usage: krv5mix [--card N] [--json] [--timeout S] COMMAND [ARGS]\n"
    "\n"
    "The mixer device of a card served by krv5-card, as the mixer interface shows it\n"
    "to programs (device \"Vantrel Wave\"): destinations, source lines and controls.\n"
    "\n"
    "commands:\n"
    "  list              destinations, their source lines (with destination and\n"
    "                    source indices and line ids) and every control with its id,\n"
    "                    type, range and current values\n"
    "  get ID            the values of control ID\n"
    "  watch [COUNT]     prints each control change the card reports (made by any\n"
    "                    program or the card itself), COUNT of them or until stopped\n"
    "  set ID VALUE...   sets control ID and prints its new values:\n"
    "                      volume: one level 0..65535 for all channels, or one per channel\n"
    "                      mute:   0 or 1 (also off or on)\n"
    "                      mux:    the item's index, name or short name, or one 0/1 per item\n"
    "  save FILE.ams     saves the whole mixer state (every control but the meters, and\n"
    "                    the card's front jack, S/PDIF, digital input, output routing and\n"
    "                    sample rate) as the mixer program's settings file; FILE is\n"
    "                    replaced only once the new file is complete\n"
    "  load FILE.ams     loads such a file; refuses one without a \"Begin settings\"\n"
    "                    line or saved from another mixer device. \"SpeakerMode\" is the\n"
    "                    sound system's and is written as 0 (a loaded one is kept for\n"
    "                    the next save of the same run only)\n"
    "\n"
    "options:\n"
    "  --card N   the mixer device of the N-th card (default 0)\n"
    "  --json     machine-readable output (errors too, on stderr)\n"
    "  --timeout S  how long to wait for each answer of the card host, in seconds\n"
    "             (default $KRV5_CARD_TIMEOUT, else 5; 0 waits for ever)\n"
    "  --help     this text\n"
    "\n"
    "The card host is the one $KRV5_CARD names (HOST:PORT, default 127.0.0.1:47150).\n"
    "Exit status: 0 done, 1 the command failed, 2 the command line is wrong.\n";

void Print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
}

// A usage error carries the command's synopsis, for example "usage: krv5mix get ID"; set passes
// SIZE_MAX as the maximum so it takes any number of values.
void ExpectArguments(Args args, size_t minimum, size_t maximum, const char* usage)
{
    if (args.size() < minimum || args.size() > maximum) {
        throw UsageError(std::string("usage: krv5mix ") + usage);
    }
}

void Check(MixerResult result, const std::string& what)
{
    // Every mixer call goes through here, so a failure stops the command with a message that names
    // the step, such as "reading control 7: " followed by DescribeResult's text.
    if (result != MixerResult::Ok) {
        throw CommandFailed(what + ": " + krv5mixer::DescribeResult(result));
    }
}

const char* TypeName(uint32_t type)
{
    // Control types other than these three print as "other"; ControlJson also gives the raw number
    // as controlType.
    switch (type) {
    case krv5mixer::kControlTypeVolume: return "volume";
    case krv5mixer::kControlTypeMute: return "mute";
    case krv5mixer::kControlTypeMux: return "mux";
    default: return "other";
    }
}

const char* ComponentName(uint32_t type)
{
    // Unlisted component types print as "undefined"; LineJson also keeps the raw number as
    // componentType.
    switch (type) {
    case krv5mixer::kComponentDestinationSpeakers: return "speakers";
    case krv5mixer::kComponentDestinationWaveIn: return "wave-in";
    case krv5mixer::kComponentSourceDigital: return "digital";
    case krv5mixer::kComponentSourceLine: return "line";
    case krv5mixer::kComponentSourceMicrophone: return "microphone";
    case krv5mixer::kComponentSourceSynthesizer: return "synthesizer";
    case krv5mixer::kComponentSourceCompactDisc: return "compact-disc";
    case krv5mixer::kComponentSourceWaveOut: return "wave-out";
    case krv5mixer::kComponentSourceAuxiliary: return "auxiliary";
    case krv5mixer::kComponentSourceAnalog: return "analog";
    default: return "undefined";
    }
}

// The card host's mixer devices, found once per run.
class Session {
public:
    // Throws CommandFailed in three cases: the environment gives no usable card address, no device
    // is found and the system reports why, or card is not below the device count. When no device
    // is found and there is no reason, the last check reports "0 found".
    explicit Session(unsigned card)
    {
        std::string error;
        const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
        if (!error.empty()) {
            throw CommandFailed(error);
        }
        system_ = std::make_unique<krv5mixer::MixerSystem>(std::make_unique<krv5mixer::TransportCards>(address));
        const uint32_t count = system_->DeviceCount();
        const std::string why = system_->EnumerationError();
        if (count == 0 && !why.empty()) {
            throw CommandFailed("cannot reach the mixer devices: " + why);  // no card host, or no answer
        }
        if (card >= count) {
            throw CommandFailed("no mixer device " + std::to_string(card) + " on the card host at " +
                                address.ToString() + " (" + std::to_string(count) + " found" +
                                (why.empty() ? "" : "; " + why) + ")");
        }
        device_ = system_->Device(card);
    }

    MixerDevice& Device() { return *device_; }
    krv5mixer::MixerSystem& System() { return *system_; }

private:
    std::unique_ptr<krv5mixer::MixerSystem> system_;
    MixerDevice* device_ = nullptr;
};

// One control as read from the device; texts holds item names only for a mux control and stays
// empty otherwise.
struct ControlState {
    ControlInfo info;
    std::vector<uint32_t> values;
    std::vector<krv5mixer::ListText> texts;
};

ControlState ReadControl(MixerDevice& device, uint32_t id)
{
    ControlState state;
    Check(device.Control(id, &state.info), "control " + std::to_string(id));
    // Values are read for info.channels channels, the count the control itself reports.
    Check(device.GetValues(id, state.info.channels, &state.values), "reading control " + std::to_string(id));
    if (state.info.type == krv5mixer::kControlTypeMux) {
        Check(device.GetListTexts(id, &state.texts), "reading the items of control " + std::to_string(id));
    }
    return state;
}

std::string ValuesText(const ControlState& state)
{
    std::string text;
    for (size_t i = 0; i < state.values.size(); ++i) {
        // Values are paired with item names by index for as long as names last, so a mux prints
        // like "Line=0 Mic=1" and a volume like "40000 40000".
        text += (i ? " " : "") + (i < state.texts.size() ? state.texts[i].name + "=" : std::string()) +
                std::to_string(state.values[i]);
    }
    return text;
}

std::string ControlText(const ControlState& state)
{
    const ControlInfo& info = state.info;
    std::string text = "control " + std::to_string(info.controlId) + " " + TypeName(info.type) + " \"" + info.name +
                       "\" range " + std::to_string(info.minimum) + ".." + std::to_string(info.maximum);
    // steps is left out of the text when it is 0; the JSON always has it.
    if (info.steps) {
        text += " steps " + std::to_string(info.steps);
    }
    return text + " channels " + std::to_string(info.channels) + ": " + ValuesText(state);
}

std::string ControlJson(const ControlState& state)
{
    const ControlInfo& info = state.info;
    // Widened to long long because JsonObject takes numbers in that type.
    std::vector<long long> values(state.values.begin(), state.values.end());
    JsonObject json;
    json.AddNumber("id", info.controlId)
        .AddString("type", TypeName(info.type))
        .AddNumber("controlType", info.type)
        .AddString("name", info.name)
        .AddString("shortName", info.shortName)
        .AddNumber("lineId", info.lineId)
        .AddNumber("minimum", info.minimum)
        .AddNumber("maximum", info.maximum)
        .AddNumber("steps", info.steps)
        .AddNumber("channels", info.channels)
        .AddNumber("items", info.multipleItems)
        .AddNumbers("values", values);
    if (!state.texts.empty()) {
        std::vector<std::string> texts;
        for (const auto& item : state.texts) {
            texts.push_back(JsonQuote(item.name));
        }
        json.AddRaw("itemNames", JsonArray(texts));
    }
    return json.Text();
}

std::string LineText(const LineInfo& line)
{
    // A source is named by both indices, such as "source 0.2", and a destination by its index
    // only; only destinations show how many sources they connect.
    const std::string where = line.IsSource() ? "source " + std::to_string(line.destination) + "." +
                                                    std::to_string(line.source)
                                              : "destination " + std::to_string(line.destination);
    char id[16];
    // The line id is printed as eight upper-case hex digits with leading zeros.
    std::snprintf(id, sizeof id, "0x%08X", line.lineId);
    std::string text = where + " \"" + line.name + "\" (" + line.shortName + ") line " + id + " " +
                       ComponentName(line.componentType) + ", " + std::to_string(line.channels) + " channel" +
                       (line.channels == 1 ? "" : "s");
    if (!line.IsSource()) {
        text += ", " + std::to_string(line.connections) + " sources";
    }
    return text + "\n";
}

JsonObject LineJson(const LineInfo& line, std::vector<std::string> controls)
{
    JsonObject json;
    // The source key appears only for source lines, so a reader can tell the two kinds apart by
    // it.
    json.AddNumber("destination", line.destination);
    if (line.IsSource()) {
        json.AddNumber("source", line.source);
    }
    json.AddNumber("lineId", line.lineId)
        .AddString("name", line.name)
        .AddString("shortName", line.shortName)
        .AddString("component", ComponentName(line.componentType))
        .AddNumber("componentType", line.componentType)
        .AddNumber("channels", line.channels)
        .AddRaw("controls", JsonArray(controls));
    // Returned as an object, not as text, so List can still add the destination's sources before
    // closing it.
    return json;
}

// The line's controls as JSON, and as text (indented under the line) added to *text.
std::vector<std::string> DescribeControls(MixerDevice& device, const LineInfo& line, std::string* text)
{
    // Each control is read once and used for both forms, so the text and the JSON show the same
    // values.
    std::vector<std::string> controls;
    for (uint32_t id : line.controls) {
        const ControlState state = ReadControl(device, id);
        controls.push_back(ControlJson(state));
        *text += "    " + ControlText(state) + "\n";
    }
    return controls;
}

void List(const krv5ctl::Invocation& invocation, Args args)
{
    ExpectArguments(args, 0, 0, "list");
    Session session(invocation.card);
    MixerDevice& device = session.Device();
    // The text and the JSON are both built during the walk and only one is printed at the end, so
    // a failing call anywhere stops the command before anything is printed.
    std::string text = "mixer device " + std::to_string(invocation.card) + " \"" + device.Caps().name + "\", " +
                       std::to_string(device.Caps().destinations) + " destinations, 3D sound " +
                       (device.ThreeDSound() ? "on" : "off") + "\n";
    std::vector<std::string> destinations;
    for (uint32_t d = 0; d < device.Caps().destinations; ++d) {
        LineInfo line;
        Check(device.Destination(d, &line), "destination " + std::to_string(d));
        // The line's own text goes in before DescribeControls appends its controls, so each
        // control is printed under its line.
        text += LineText(line);
        JsonObject json = LineJson(line, DescribeControls(device, line, &text));
        std::vector<std::string> sources;
        // connections is the number of source lines feeding destination d; sources are indented
        // two spaces and their controls four.
        for (uint32_t s = 0; s < line.connections; ++s) {
            LineInfo source;
            Check(device.Source(d, s, &source), "source " + std::to_string(s));
            text += "  " + LineText(source);
            sources.push_back(LineJson(source, DescribeControls(device, source, &text)).Text());
        }
        json.AddRaw("sources", JsonArray(sources));
        destinations.push_back(json.Text());
    }
    if (invocation.json) {
        Print(JsonObject()
                  .AddNumber("card", invocation.card)
                  .AddString("device", device.Caps().name)
                  .AddNumber("threeDSound", device.ThreeDSound() ? 1 : 0)
                  .AddRaw("destinations", JsonArray(destinations))
                  .Text() +
              "\n");
    } else {
        Print(text);
    }
}

uint32_t ParseId(const std::string& text)
{
    unsigned long id = 0;
    // Any number up to 0xFFFFFFFF is accepted; whether the id exists is found out only when the
    // control is read.
    if (!krv5ctl::ParseNumber(text, 0xFFFFFFFF, &id)) {
        throw UsageError("a control id is a number (see 'krv5mix list'), not '" + text + "'");
    }
    return static_cast<uint32_t>(id);
}

uint32_t ParseLevel(const std::string& text, unsigned long maximum, const char* what)
{
    unsigned long value = 0;
    // Unlike ParseId this throws CommandFailed, because the limit comes from the control and the
    // command line itself may be well formed.
    if (!krv5ctl::ParseNumber(text, maximum, &value)) {
        throw CommandFailed(std::string(what) + " takes 0.." + std::to_string(maximum) + ", not '" + text + "'");
    }
    return static_cast<uint32_t>(value);
}

// The values a set command means for the control, in the interface's layout.
std::vector<uint32_t> ParseValues(const MixerDevice& device, const ControlState& state, Args words,
                                  uint32_t* channels)
{
    // channels stays 1 for mux and mute controls; only a volume given one level per channel raises
    // it.
    const ControlInfo& info = state.info;
    *channels = 1;
    std::vector<uint32_t> values;
    if (info.type == krv5mixer::kControlTypeMux) {
        // One 0/1 per item is taken only when the control has more than one item and the word
        // count matches; otherwise a single word names the item. For example, with three items "0
        // 1 0" selects the second.
        if (words.size() == info.multipleItems && words.size() > 1) {
            for (const std::string& word : words) {
                values.push_back(ParseLevel(word, 1, "each item of a selector"));
            }
            return values;
        }
        if (words.size() != 1) {
            throw CommandFailed("a selector takes one item (index, name or short name) or " +
                                std::to_string(info.multipleItems) + " values 0/1");
        }
        // A single item becomes a vector with a 1 at that item and zeros for the rest: with three
        // items, "2" gives {0, 0, 1}.
        values.assign(info.multipleItems, 0);
        for (size_t i = 0; i < state.texts.size(); ++i) {
            LineInfo line;
            // An item matches by its exact name, or by the short name of the line whose id the
            // item's param1 holds; both comparisons are case-sensitive.
            const bool shortNamed = device.LineById(state.texts[i].param1, &line) == MixerResult::Ok &&
                                    line.shortName == words[0];
            if (state.texts[i].name == words[0] || shortNamed) {
                values[i] = 1;
                return values;
            }
        }
        // Falls back to the item's index, from 0 to the item count minus 1. Names were tried
        // first, so a word that is both an item name and an index selects the named item.
        values[ParseLevel(words[0], info.multipleItems - 1, "the selector's item")] = 1;
        return values;
    }
    if (info.type == krv5mixer::kControlTypeMute) {
        if (words.size() != 1) {
            throw CommandFailed("a mute takes one value: 0 or 1");
        }
        const std::string& word = words[0];
        // on and off must be written in lower case; any other word is parsed as 0 or 1.
        values.push_back(word == "on" ? 1 : word == "off" ? 0 : ParseLevel(word, 1, "a mute"));
        return values;
    }
    // A volume takes one level for all channels or exactly one per channel, each up to the
    // control's maximum: a two-channel control takes "30000" or "30000 20000" but not three words.
    if (words.size() != 1 && words.size() != info.channels) {
        throw CommandFailed("control " + std::to_string(info.controlId) + " takes one level or " +
                            std::to_string(info.channels) + " (one per channel)");
    }
    for (const std::string& word : words) {
        values.push_back(ParseLevel(word, info.maximum, "a volume"));
    }
    *channels = static_cast<uint32_t>(values.size());
    return values;
}

void Show(const ControlState& state, bool json)
{
    Print((json ? ControlJson(state) : ControlText(state)) + "\n");
}

void Get(const krv5ctl::Invocation& invocation, Args args)
{
    ExpectArguments(args, 1, 1, "get ID");
    // The id is parsed before the Session is made, so a malformed id fails as a usage error
    // without reaching the card host.
    const uint32_t id = ParseId(args[0]);
    Session session(invocation.card);
    Show(ReadControl(session.Device(), id), invocation.json);
}

void Set(const krv5ctl::Invocation& invocation, Args args)
{
    ExpectArguments(args, 2, SIZE_MAX, "set ID VALUE...");
    const uint32_t id = ParseId(args[0]);
    Session session(invocation.card);
    MixerDevice& device = session.Device();
    uint32_t channels = 1;
    // The control is read first because its type, channel count, items and maximum decide how the
    // words are parsed.
    const std::vector<uint32_t> values = ParseValues(device, ReadControl(device, id), args.subspan(1), &channels);
    Check(device.SetValues(id, channels, values), "setting control " + std::to_string(id));
    // Reading the control back prints the values the card now holds rather than the ones sent.
    Show(ReadControl(device, id), invocation.json);
}

// Changes arrive on the backend's thread; they are printed from this one.
class ChangeQueue {
public:
    // The lambda captures this, so the queue has to stay alive while the callback is registered;
    // the first argument is ignored.
    krv5mixer::HandleChangeCallback Callback()
    {
        return [this](uint32_t, uint32_t controlId) {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_.push_back(controlId);
            // Next's wait predicate also picks up ids queued before it started waiting, so no
            // change is lost between notifications.
            ready_.notify_one();
        };
    }
    uint32_t Next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Blocks until at least one id is queued; ids come out in the order they arrived.
        ready_.wait(lock, [this] { return !changed_.empty(); });
        const uint32_t id = changed_.front();
        changed_.pop_front();
        return id;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<uint32_t> changed_;
};

void Watch(const krv5ctl::Invocation& invocation, Args args)
{
    ExpectArguments(args, 0, 1, "watch [COUNT]");
    unsigned long count = 0;
    // With no COUNT, count stays 0, which the loop treats as no limit; an explicit 0 is refused so
    // that 0 keeps that meaning.
    if (!args.empty() && (!krv5ctl::ParseNumber(args[0], 0xFFFFFFFF, &count) || count == 0)) {
        throw UsageError("watch takes a number of changes (1 or more), not '" + args[0] + "'");
    }
    Session session(invocation.card);
    ChangeQueue queue;
    uint32_t handle = 0;
    // Changes reported on the opened handle are queued by the callback, and each one is then read
    // again through the Session's device for printing.
    Check(session.System().Open(invocation.card, queue.Callback(), &handle), "opening the mixer device");
    // Scripts start changing once this line is out.
    Print(invocation.json ? "{\"watching\":" + std::to_string(invocation.card) + "}\n"
                          : "watching mixer device " + std::to_string(invocation.card) + "\n");
    // Flushed at once, so a reader on a pipe sees the line without waiting for the buffer to fill.
    std::fflush(stdout);
    for (unsigned long seen = 0; count == 0 || seen < count; ++seen) {
        // The control is read when its id comes off the queue, so the printed values are the
        // current ones and may already include later changes.
        const ControlState state = ReadControl(session.Device(), queue.Next());
        Print((invocation.json ? ControlJson(state) : "changed " + ControlText(state)) + "\n");
        std::fflush(stdout);
    }
    session.System().Close(handle);
}

struct Command {
    const char* name;
    void (*run)(const krv5ctl::Invocation& invocation, Args args);
};

// Command names match exactly and are case-sensitive; save and load are the settings-file
// commands.
const Command kCommands[] = {{"list", List},  {"get", Get},           {"set", Set},
                             {"watch", Watch}, {"save", SaveSettings}, {"load", LoadSettings}};

} // namespace

void RunCommand(const krv5ctl::Invocation& invocation)
{
    // --help prints the help and succeeds even when no command or an unknown one is given.
    if (invocation.help) {
        Print(kHelp);
        return;
    }
    if (invocation.words.empty()) {
        throw UsageError("no command given");
    }
    // args is every word after the command name; words is non-empty here, so the span starts
    // inside it.
    const Args args(invocation.words.data() + 1, invocation.words.size() - 1);
    for (const Command& command : kCommands) {
        if (invocation.words[0] == command.name) {
            command.run(invocation, args);
            return;
        }
    }
    throw UsageError("unknown command '" + invocation.words[0] + "'");
}

} // namespace krv5mix
