/*
 * Turns krv5play's arguments into a CommandLine and prints its help. ParseCommandLine reads common
 * options until the first word that is not an option, which names the command. The remaining words
 * go to that command's parser, which keeps going only while line.command still names that command,
 * so a --help among them switches to Help and stops parsing. Each command parser checks its
 * required words after its loop, and only if the command was not switched to Help. Bad input is
 * reported by throwing UsageError quoting the offending text.
 */
#include "tools/krv5play/CommandLine.h"

#include "tools/krv5play/Errors.h"
#include "transport/CallTimeout.h"
#include "transport/CardAddress.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace krv5play {

namespace {

// Upper bounds for --seconds (one day) and --queue, in seconds.
constexpr double kMaxSeconds = 24 * 3600;
constexpr double kMaxQueueSeconds = 60;

// strtoul accepts a leading minus and wraps the value, so a '-' in first place is refused by hand.
// *end must be the terminator so that trailing text such as "2x" fails, and errno catches values
// too large for unsigned long.
unsigned long ParseNumber(const std::string& option, const std::string& text, unsigned long min, unsigned long max)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value < min || value > max) {
        throw UsageError(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + text + "'");
    }
    return value;
}

// Accepts anything strtod reads, such as "1.5" or "2e1". It refuses zero, negatives, infinity, NaN
// and values above most. The limit prints through %g, so 86400 shows as "86400".
double ParseSeconds(const std::string& option, const std::string& text, double most)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > most) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", most);
        throw UsageError(option + " takes a duration above 0 and up to " + limit + ", not '" + text + "'");
    }
    return value;
}

// The words after the command: options with values, and the positional ones.
class Words {
public:
    // Copies argv[first] onward. Next must only be called when Done is false; Value checks this
    // itself and names the option in its error.
    Words(int argc, const char* const* argv, int first) : args_(argv + first, argv + argc) {}

    bool Done() const { return at_ >= args_.size(); }
    std::string Next() { return args_[at_++]; }
    std::string Value(const std::string& option)
    {
        if (Done()) {
            throw UsageError(option + " needs a value");
        }
        return Next();
    }

private:
    std::vector<std::string> args_;
    size_t at_ = 0;
};

// A lone "-" is not an option, so it is taken as a positional word.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// An empty slot means unset, so a second positional word fails instead of replacing the first.
void SetPositional(std::string& slot, const std::string& word, const char* what)
{
    if (!slot.empty()) {
        throw UsageError(std::string("more than one ") + what + ": '" + word + "'");
    }
    slot = word;
}

// Matches the text against kRecordRates by decimal spelling, so "48000" matches but "048000" does
// not. The list of rates for the error message is built during the same loop.
uint32_t ParseRate(const std::string& text)
{
    std::string rates;
    for (const uint32_t rate : kRecordRates) {
        if (std::to_string(rate) == text) {
            return rate;
        }
        rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
    }
    throw UsageError("--rate takes a rate the card records at (" + rates + "), not '" + text + "'");
}

// The options every command takes, before or after the command. True for --help.
bool ParseCommon(CommandLine& line, const std::string& option, Words& words)
{
    if (option == "--card") {
        line.card = static_cast<unsigned>(ParseNumber(option, words.Value(option), 0, 3));
    } else if (option == "--timeout") {
        const std::string text = words.Value(option);
        uint32_t milliseconds = 0;
        if (!transport::ParseCallTimeout(text, &milliseconds)) {
            throw UsageError("--timeout takes seconds (0 waits for ever), not '" + text + "'");
        }
        line.timeoutMs = milliseconds;
    } else if (option == "--help" || option == "-h") {
        return true;
    } else {
        // Any other word starting with '-' ends up here, including a command's own option given
        // before the command, as in "--seconds 3 record".
        throw UsageError("unknown option '" + option + "'");
    }
    return false;
}

// A common option after the command; --help there shows the help.
void TakeCommon(CommandLine& line, const std::string& option, Words& words)
{
    // Setting Help stops the calling command parser's loop and leaves the remaining words unread.
    if (ParseCommon(line, option, words)) {
        line.command = Command::Help;
    }
}

// Also through another spelling of the same path, or a link to the file.
bool SameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    // equivalent reports an error when a file does not exist yet, as with a new output. The paths
    // are then compared after weakly_canonical, which resolves the existing part of each path and
    // normalizes the rest.
    std::error_code error;
    if (fs::equivalent(a, b, error)) {
        return true;
    }
    const fs::path left = fs::weakly_canonical(a, error);
    // The second path is resolved only if the first succeeded, so error holds either failure and
    // makes the answer false.
    const fs::path right = error ? fs::path() : fs::weakly_canonical(b, error);
    return !error && left == right;
}

void RefuseSameFile(const std::string& a, const std::string& b, const std::string& message)
{
    // Unset paths are empty and are never compared.
    if (!a.empty() && !b.empty() && SameFile(a, b)) {
        throw UsageError(message + " (" + b + ")");
    }
}

// Options and the input file may come in any order, and a later --capture or --spdif replaces an
// earlier one.
void ParsePlay(CommandLine& line, Words& words)
{
    while (!words.Done() && line.command == Command::Play) {
        const std::string word = words.Next();
        if (word == "--capture") {
            line.play.dacOutput = words.Value(word);
        } else if (word == "--spdif") {
            line.play.spdifOutput = words.Value(word);
        } else if (word == "--strict") {
            line.play.strict = true;
        } else if (word == "--queue") {
            line.play.queueSeconds = ParseSeconds(word, words.Value(word), kMaxQueueSeconds);
        } else if (IsOption(word)) {
            TakeCommon(line, word, words);
        } else {
            SetPositional(line.play.input, word, "input file");
        }
    }
    // After --help, the required input and the file clashes are not checked.
    if (line.command != Command::Play) {
        return;
    }
    const PlayOptions& play = line.play;
    if (play.input.empty()) {
        throw UsageError("play needs a WAV file to play");
    }
    // "play a.wav --capture ./a.wav" fails here, since both spell the same file.
    RefuseSameFile(play.input, play.dacOutput, "--capture would overwrite the file it plays");
    RefuseSameFile(play.input, play.spdifOutput, "--spdif would overwrite the file it plays");
    RefuseSameFile(play.dacOutput, play.spdifOutput, "--capture and --spdif name the same file");
}

// secondsGiven is tracked apart from r.seconds, because the default in RecordOptions cannot tell
// an absent --seconds from a given one.
void ParseRecord(CommandLine& line, Words& words)
{
    bool secondsGiven = false;
    while (!words.Done() && line.command == Command::Record) {
        const std::string word = words.Next();
        RecordOptions& r = line.record;
        if (word == "--seconds") {
            r.seconds = ParseSeconds(word, words.Value(word), kMaxSeconds);
            secondsGiven = true;
        } else if (word == "--bits") {
            // ParseNumber limits the value to 8 through 32, and this check keeps only multiples of
            // 8, so 12 passes the first check and fails the second.
            r.bits = static_cast<uint16_t>(ParseNumber(word, words.Value(word), 8, 32));
            if (r.bits % 8 != 0) {
                throw UsageError("--bits takes 8, 16, 24 or 32");
            }
        } else if (word == "--channels") {
            r.channels = static_cast<uint16_t>(ParseNumber(word, words.Value(word), 1, 2));
        } else if (word == "--rate") {
            r.rate = ParseRate(words.Value(word));
        } else if (word == "--from") {
            const std::string from = words.Value(word);
            if (from != "adc" && from != "spdif") {
                throw UsageError("--from takes adc or spdif, not '" + from + "'");
            }
            // --from adc sets fromSpdif back to false, so the last --from wins.
            r.fromSpdif = from == "spdif";
        } else if (IsOption(word)) {
            TakeCommon(line, word, words);
        } else {
            SetPositional(r.output, word, "output file");
        }
    }
    if (line.command == Command::Record && (line.record.output.empty() || !secondsGiven)) {
        throw UsageError("record needs an output file and --seconds");
    }
}

// Every positional word is refused; a file for the ADC comes only through --adc.
void ParseFeed(CommandLine& line, Words& words)
{
    while (!words.Done() && line.command == Command::Feed) {
        const std::string word = words.Next();
        if (word == "--spdif") {
            line.feed.spdif = words.Value(word);
        } else if (word == "--adc") {
            line.feed.adc = words.Value(word);
        } else if (IsOption(word)) {
            TakeCommon(line, word, words);
        } else {
            throw UsageError("feed takes no file of its own: '" + word + "' (use --adc FILE.wav)");
        }
    }
    // spdif and adc stay unset until their option is given, and at least one is needed unless
    // --help was seen.
    if (line.command == Command::Feed && !line.feed.spdif && !line.feed.adc) {
        throw UsageError("feed needs --spdif or --adc");
    }
}

} // namespace

// In "--card 1 record out.wav --seconds 2", --card is read here, record becomes the command, and
// ParseRecord gets out.wav and --seconds 2.
CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    Words words(argc, argv, 1);
    std::string command;
    bool help = false;
    while (!words.Done() && command.empty() && !help) {
        const std::string word = words.Next();
        if (IsOption(word)) {
            help = ParseCommon(line, word, words);
        } else {
            command = word;
        }
    }
    // "help" as the command word ignores every word after it.
    if (help || command == "help") {
        line.command = Command::Help;
    } else if (command.empty()) {
        throw UsageError("no command given");
    } else if (command == "play") {
        line.command = Command::Play;
        ParsePlay(line, words);
    } else if (command == "record") {
        line.command = Command::Record;
        ParseRecord(line, words);
    } else if (command == "feed") {
        line.command = Command::Feed;
        ParseFeed(line, words);
    } else {
        throw UsageError("unknown command '" + command + "'");
    }
    return line;
}

// The variable name and port are filled in from transport's constants, not written into the text.
void PrintHelp()
{
    std::printf(
        "usage: krv5play [--card N] [--timeout S] COMMAND ...\n"
        "       krv5play play IN.wav [--capture DAC.wav] [--spdif SPDIF.wav] [--strict]\n"
        "                     [--queue S]\n"
        "       krv5play record OUT.wav --seconds S [--bits 8|16|24|32] [--channels 1|2]\n"
        "                       [--rate HZ] [--from adc|spdif]\n"
        "       krv5play feed [--spdif RATE|silence] [--adc tone|silence|FILE.wav]\n"
        "\n"
        "Plays and records through the wave filter of a card that krv5-card simulates.\n"
        "\n"
        "play     plays a WAV file (PCM or extensible; 8, 16, 24 or 32 bits; 1, 2, 4, 6 or 8\n"
        "         channels) through the render pin. --capture writes what the simulated DAC\n"
        "         played over exactly that span (8 channels of 32 bits in the board's order:\n"
        "         front L/R, rear L/R, center/LFE, back-surround L/R); --spdif writes what the\n"
        "         S/PDIF output sent (2 channels; it sends only while switched on, e.g.\n"
        "         krv5ctl set spdif-config 0x10000). When the audio does not reach the card\n"
        "         in time, the card plays silence: the underruns are reported, and with\n"
        "         --strict they fail the run. --queue keeps S seconds of audio queued ahead\n"
        "         of the card (default 2), so a player held up for less plays on.\n"
        "record   records S seconds through the capture pin (default 16 bits, 2 channels,\n"
        "         48000 Hz; --rate 8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000,\n"
        "         44100, 48000, 64000, 88200 or 96000). --from spdif records the S/PDIF\n"
        "         input: it sets the card's record source to the S/PDIF input for the\n"
        "         recording (--from adc, the default, to the analog input if the S/PDIF\n"
        "         input was selected) and restores it after.\n"
        "feed     changes what the simulated board's inputs receive while krv5-card runs:\n"
        "         the S/PDIF input a 1 kHz tone at RATE Hz or no signal, the ADC a 1 kHz\n"
        "         tone, silence or a WAV file of 1 or 2 channels played in a loop.\n"
        "\n"
        "  --card N   the card (0 to 3) as krv5-card numbers them (default 0)\n"
        "  --timeout S  how long to wait for each answer of the card host, in seconds\n"
        "             (default $KRV5_CARD_TIMEOUT, else 5; 0 waits for ever)\n"
        "  --help     this text\n"
        "\n"
        "The card host is found at $%s (HOST:PORT), else 127.0.0.1:%u.\n"
        "Ctrl-C or SIGTERM stops a run: the files keep what was played or recorded, and\n"
        "the record source is given back.\n"
        "Progress goes to stderr. Exit status: 0 done, 1 failed (also underruns with\n"
        "--strict), 2 bad command line, 130/143 stopped by SIGINT/SIGTERM.\n",
        transport::kCardAddressVariable, transport::kDefaultCardPort);
}

} // namespace krv5play
