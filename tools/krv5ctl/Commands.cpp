/*
 * Runs the command named by an Invocation's first word through the kCommands table. RunCommand
 * picks the entry, or help, and passes the remaining words as a span. Each command that talks to
 * the driver checks its words before it opens a CardSession, then prints plain text or one JSON
 * object. get and set share AddressSetting, which looks up the setting, checks the word count
 * against the setting's shape and parses CHANNEL and MODE for addressed settings. Errors leave as
 * UsageError or CommandFailed for the caller to report.
 */
#include "tools/krv5ctl/Commands.h"

#include "tools/krv5ctl/CardHost.h"
#include "tools/krv5ctl/CardSession.h"
#include "tools/krv5ctl/Errors.h"
#include "tools/krv5ctl/JsonObject.h"
#include "tools/krv5ctl/SettingTable.h"
#include "common/BoardModels.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace krv5ctl {

namespace {

using Args = std::span<const std::string>;

// Sets the size of the array handed to GetPeakMeters, and so the count of lines or JSON numbers
// printed.
constexpr unsigned kPeakMeters = 20;

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view about;
    // Receives the words after the command name, not the name itself.
    void (*run)(const Invocation& invocation, Args args);
};

void Print(const std::string& text) { std::fputs(text.c_str(), stdout); }

void PrintLine(const std::string& text) { Print(text + "\n"); }

std::string Hex(unsigned long value, int digits)
{
    char text[16];
    // %0*lX pads to `digits` hex digits: Hex(0x1A, 4) gives "0x001A".
    std::snprintf(text, sizeof text, "0x%0*lX", digits, value);
    return text;
}

void ExpectArguments(Args args, size_t count, std::string_view usage)
{
    // The count must match exactly, not just reach a minimum, and the message shows only this
    // command's usage.
    if (args.size() != count) {
        throw UsageError("usage: krv5ctl " + std::string(usage));
    }
}

const Setting& LookUpSetting(const std::string& name)
{
    const Setting* setting = FindSetting(name);
    if (setting == nullptr) {
        std::string names;
        // Lists every known setting, comma-separated, so a mistyped name shows the choices.
        for (const Setting& known : AllSettings()) {
            names += (names.empty() ? "" : ", ") + std::string(known.name);
        }
        throw CommandFailed("unknown setting '" + name + "'; the settings are " + names);
    }
    return *setting;
}

unsigned long ParseValue(const ValueFormat& format, std::string_view what, const std::string& text)
{
    // A nullopt means the format rejected the text; the message then quotes the format's own
    // description of what it takes.
    const std::optional<unsigned long> value = format.Parse(text);
    if (!value) {
        throw CommandFailed(std::string(what) + " takes " + format.Describe() + ", not '" + text + "'");
    }
    return *value;
}

std::string SettingUsage(const Setting& setting, bool forSet)
{
    std::string usage = std::string(forSet ? "set " : "get ") + std::string(setting.name);
    if (setting.shape == Setting::Shape::Addressed) {
        usage += " CHANNEL MODE";
    }
    // For an addressed setting NAME, set gives "set NAME CHANNEL MODE VALUE". SettingsHelp cuts
    // the first four characters, "get " or "set ".
    return forSet ? usage + " VALUE" : usage;
}

// The setting and, for out-volume, the channel side named by the words after NAME.
struct Addressed {
    const Setting* setting;
    ChannelSide side;
};

Addressed AddressSetting(Args args, bool forSet)
{
    if (args.empty()) {
        throw UsageError(std::string("usage: krv5ctl ") + (forSet ? "set NAME [CHANNEL MODE] VALUE"
                                                                   : "get NAME [CHANNEL MODE]"));
    }
    const Setting& setting = LookUpSetting(args[0]);
    const bool addressed = setting.shape == Setting::Shape::Addressed;
    // Word counts: 1 for get on a plain setting, 3 for get on an addressed one (NAME CHANNEL
    // MODE), and one more VALUE for set, so up to 4.
    ExpectArguments(args, (addressed ? 3 : 1) + (forSet ? 1 : 0), SettingUsage(setting, forSet));
    // For settings that are not addressed, side stays default-constructed and is still passed to
    // get and set.
    ChannelSide side;
    if (addressed) {
        side.channel = ParseValue(kOutputChannel, "CHANNEL", args[1]);
        // MODE is parsed with kSetSide or kGetSide, so the modes accepted may differ between set
        // and get.
        side.mode = ParseValue(forSet ? kSetSide : kGetSide, "MODE", args[2]);
    }
    return {&setting, side};
}

JsonObject SettingJson(const Invocation& invocation, const Addressed& addressed, bool forSet)
{
    JsonObject json;
    json.AddNumber("card", invocation.card).AddString("setting", addressed.setting->name);
    if (addressed.setting->shape == Setting::Shape::Addressed) {
        json.AddString("channel", kOutputChannel.Format(addressed.side.channel))
            .AddString("side", (forSet ? kSetSide : kGetSide).Format(addressed.side.mode));
    }
    return json;
}

// One card of the list: null when its object could not be made, not valid when
// it did not answer the card information request.
std::string CardText(unsigned index, const CSndHw* card)
{
    std::string text = "card " + std::to_string(index) + ": ";
    if (card == nullptr) {
        return text + "no card object";
    }
    // The text grows with what is known. With no object it gives only the index; for a silent card
    // it adds the id; for an answering card it adds the board id and the model.
    text += "id " + Hex(card->m_dwCardId, 8) + ", ";
    if (!card->m_bValid) {
        return text + "does not answer";
    }
    return text + "board id " + Hex(card->m_wSSID, 4) + ", " + krv5::BoardModelName(card->m_wSSID);
}

std::string CardJson(unsigned index, const CSndHw* card)
{
    JsonObject json;
    json.AddNumber("index", index);
    if (card != nullptr) {
        json.AddNumber("id", card->m_dwCardId);
    }
    const bool answers = card != nullptr && card->m_bValid;
    if (answers) {
        json.AddNumber("boardId", card->m_wSSID).AddString("model", krv5::BoardModelName(card->m_wSSID));
    }
    // "answers" goes in raw so it stays a JSON boolean, not a string. "id" is left out when there
    // is no card object.
    return json.AddRaw("answers", answers ? "true" : "false").Text();
}

void RunList(const Invocation& invocation, Args args)
{
    ExpectArguments(args, 0, "list");
    // The session is opened only after the word count is checked, so a wrong count fails as a
    // usage error without reaching the driver.
    const CardSession session;
    std::vector<std::string> cards;
    for (unsigned i = 0; i < session.Count(); ++i) {
        // Find is used instead of Card so cards that do not answer are still listed instead of
        // stopping the list.
        cards.push_back(invocation.json ? CardJson(i, session.Find(i)) : CardText(i, session.Find(i)));
    }
    if (invocation.json) {
        // JSON output is always an object holding a "cards" array, empty when there are none;
        // plain text prints "no cards" instead.
        PrintLine(JsonObject().AddRaw("cards", JsonArray(cards)).Text());
        return;
    }
    for (const std::string& line : cards) {
        PrintLine(line);
    }
    if (cards.empty()) {
        PrintLine("no cards");
    }
}

void RunGet(const Invocation& invocation, Args args)
{
    const Addressed addressed = AddressSetting(args, false);
    const CardSession session;
    Values values;
    // get fills values and returns false when the driver gave no answer.
    if (!addressed.setting->get(session.Card(invocation.card), addressed.side, &values)) {
        throw CommandFailed("the driver did not answer " + std::string(addressed.setting->name) + " for card " +
                            std::to_string(invocation.card));
    }
    if (invocation.json) {
        const std::vector<long long> numbers(values.begin(), values.end());
        JsonObject json = SettingJson(invocation, addressed, false);
        // List settings print all their values as an array; other shapes print the first value
        // alone.
        if (addressed.setting->shape == Setting::Shape::List) {
            json.AddNumbers("value", numbers);
        } else {
            json.AddNumber("value", numbers.at(0));
        }
        PrintLine(json.Text());
        return;
    }
    std::string text;
    for (const unsigned long value : values) {
        // Values are joined with single spaces, each formatted by the setting's own format.
        text += (text.empty() ? "" : " ") + addressed.setting->format->Format(value);
    }
    PrintLine(text);
}

void RunSet(const Invocation& invocation, Args args)
{
    const Addressed addressed = AddressSetting(args, true);
    const Setting& setting = *addressed.setting;
    // The read-only check comes before the value is parsed or the driver is opened, so it fails
    // first.
    if (setting.set == nullptr) {
        throw CommandFailed(std::string(setting.name) + " is read only");
    }
    // VALUE is the last word in both shapes: args[1] for a plain setting, args[3] for an addressed
    // one.
    const unsigned long value = ParseValue(*setting.format, setting.name, args.back());
    const CardSession session;
    if (!setting.set(session.Card(invocation.card), addressed.side, value)) {
        std::string message = "the driver refused " + args.back() + " for " + std::string(setting.name);
        // whyRefused is optional text from the setting table, added only when the setting has one.
        if (!setting.whyRefused.empty()) {
            message += " (it refuses " + std::string(setting.whyRefused) + ")";
        }
        throw CommandFailed(message);
    }
    // Success prints nothing in plain text; JSON echoes the parsed number with the card and
    // setting.
    if (invocation.json) {
        PrintLine(SettingJson(invocation, addressed, true).AddNumber("value", value).Text());
    }
}

void RunMeters(const Invocation& invocation, Args args)
{
    ExpectArguments(args, 0, "meters");
    const CardSession session;
    int levels[kPeakMeters] = {};
    // Any non-zero return counts as failure; the size is passed in bytes.
    if (session.Card(invocation.card).GetPeakMeters(levels, sizeof levels) != 0) {
        throw CommandFailed("the driver did not answer the peak meters of card " + std::to_string(invocation.card));
    }
    if (invocation.json) {
        PrintLine(JsonObject()
                      .AddNumber("card", invocation.card)
                      .AddNumbers("peakDb", std::vector<long long>(std::begin(levels), std::end(levels)))
                      .Text());
        return;
    }
    for (unsigned i = 0; i < kPeakMeters; ++i) {
        char line[32];
        // %2u and %4d keep the columns aligned, as in "meter  3:  -12 dB".
        std::snprintf(line, sizeof line, "meter %2u: %4d dB", i, levels[i]);
        PrintLine(line);
    }
}

void RunBoard(const Invocation& invocation, Args args)
{
    ExpectArguments(args, 0, "board");
    // No CardSession here: the report comes from the card host over the transport, not from the
    // driver library.
    Print(QueryBoardReport(invocation.card, invocation.json));
}

// Declared ahead so kCommands can point at it, while its body uses kCommands through GeneralHelp
// and LookUpCommand.
void RunHelp(const Invocation& invocation, Args args);

const Command kCommands[] = {
    {"list", "list", "the cards: index, identifier, board id, model", RunList},
    {"get", "get NAME [CHANNEL MODE]", "read a card setting", RunGet},
    {"set", "set NAME [CHANNEL MODE] VALUE", "change a card setting", RunSet},
    {"meters", "meters", "the 20 peak levels of the card, in dB", RunMeters},
    {"board", "board", "the simulated board's registers, converters and DMA, from the card host", RunBoard},
    {"help", "help [COMMAND]", "this text, or a command's", RunHelp},
};

const Command* FindCommand(const std::string& name)
{
    // Projects each entry onto its name and returns the first match, or nullptr when none matches.
    const auto it = std::ranges::find(kCommands, name, &Command::name);
    return it == std::end(kCommands) ? nullptr : &*it;
}

const Command& LookUpCommand(const std::string& name)
{
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        throw UsageError("unknown command '" + name + "'");
    }
    return *command;
}

std::string GeneralHelp()
{
    std::string text =
        "usage: krv5ctl [--card N] [--json] [--timeout S] COMMAND [ARGS]\n"
        "Reads and changes the settings of Vantrel sound cards through the krv5 driver's\n"
        "control library; without the card, through a running krv5-card.\n"
        "\ncommands:\n";
    for (const Command& command : kCommands) {
        char line[160];
        // %-31s pads each usage to one width so the descriptions line up; snprintf cuts anything
        // past 160 bytes.
        std::snprintf(line, sizeof line, "  %-31s %s\n", std::string(command.usage).c_str(),
                      std::string(command.about).c_str());
        text += line;
    }
    return text + "\noptions:\n"
                  "  --card N   the card to use, by index (default 0)\n"
                  "  --json     machine-readable output; errors go to stderr as {\"error\": ...}\n"
                  "  --timeout S  how long to wait for each answer of the card host, in seconds\n"
                  "             (default $KRV5_CARD_TIMEOUT, else 5; 0 waits for ever)\n"
                  "  --help     this text, or with a command that command's\n"
                  "\nenvironment:\n"
                  "  KRV5_CARD  the card host's address, HOST:PORT (default 127.0.0.1:47150)\n"
                  "\nexit status: 0 done; 1 the command failed (unknown setting, a value refused, no card\n"
                  "host or no answer in time, no such card); 2 the command line is wrong\n";
}

std::string SettingsHelp(bool forSet)
{
    std::string text = "\nsettings:\n";
    for (const Setting& setting : AllSettings()) {
        // Help for set leaves out read-only settings, since RunSet refuses them.
        if (forSet && setting.set == nullptr) {
            continue;
        }
        // substr(4) drops "get " or "set ", so each entry starts with the setting name.
        text += "  " + SettingUsage(setting, forSet).substr(4) + "\n      " + std::string(setting.about) + "\n";
        text += "      values: " + setting.format->Describe() + "\n";
        if (setting.shape == Setting::Shape::Addressed) {
            text += "      CHANNEL: " + kOutputChannel.Describe() + "\n      MODE: " +
                    (forSet ? kSetSide : kGetSide).Describe() + "\n";
        }
    }
    return text;
}

std::string CommandHelp(const Command& command)
{
    std::string text = "usage: krv5ctl [--card N] [--json] " + std::string(command.usage) + "\n" +
                       std::string(command.about) + "\n";
    // Only get and set get the list of settings appended.
    if (command.name == "get" || command.name == "set") {
        text += SettingsHelp(command.name == "set");
    }
    return text;
}

void RunHelp(const Invocation&, Args args)
{
    // Takes at most one word: no word prints the general help, one word prints that command's
    // help.
    if (args.size() > 1) {
        throw UsageError("usage: krv5ctl help [COMMAND]");
    }
    Print(args.empty() ? GeneralHelp() : CommandHelp(LookUpCommand(args[0])));
}

} // namespace

void RunCommand(const Invocation& invocation)
{
    const std::vector<std::string>& words = invocation.words;
    if (words.empty()) {
        // A bare --help prints the general help; no words without --help is a usage error.
        if (!invocation.help) {
            throw UsageError("no command given");
        }
        Print(GeneralHelp());
        return;
    }
    const Command& command = LookUpCommand(words[0]);
    // "--help get" and "get --help" both land here, since options may stand anywhere; an unknown
    // command still throws first.
    if (invocation.help) {
        Print(CommandHelp(command));
        return;
    }
    // subspan(1) drops the command name, so each Run function sees only its own arguments.
    command.run(invocation, Args(words).subspan(1));
}

} // namespace krv5ctl
