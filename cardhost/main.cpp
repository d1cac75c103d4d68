// krv5-card: powers simulated Envy24HT boards, runs the krv5 driver for them over
// the kernel layer and serves the control device to clients on a loopback socket.
#include "cardhost/AsioLockstep.h"
#include "cardhost/AudioClock.h"
#include "cardhost/BoardAudioService.h"
#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"
#include "common/BoardModels.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "tools/wavefile/SignalSpec.h"
#include "transport/CardAddress.h"

#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Caps --cards; the usage text prints the same value, so changing it changes both.
constexpr unsigned kMaxCards = 8;

// The model krv5-card --board names ("7.1", "5.1"), or null.
const krv5::BoardModel* FindModel(const std::string& shortName)
{
    // A linear search over kBoardModels by short name; a null result is what makes ParseArguments
    // reject an unknown --board value.
    for (const krv5::BoardModel* model : krv5::kBoardModels) {
        if (shortName == model->shortName) {
            return model;
        }
    }
    return nullptr;
}

// The fields start at their defaults and ParseArguments overwrites them, so the last occurrence of
// a repeated option wins, except that boardIdGiven lets --ssid beat --board in either order:
// "--ssid 0x1200 --board 5.1" keeps 0x1200, and "--board 5.1 --ssid 0x1200" overwrites 0x1147 with
// it.
struct Options {
    uint16_t boardId = krv5::kHarbor71.boardId;
    bool boardIdGiven = false;
    unsigned cards = 1;
    std::string settingsFile;
    transport::CardAddress listen;
    // FeedInputs uses this zero to choose a silent S/PDIF source instead of the tone.
    uint32_t spdifInRate = 0;  // 0: no signal at the S/PDIF input
    transport::InputSignal adcIn;
    bool lockstep = false;
    bool help = false;
};

void PrintUsage(FILE* to)
{
    std::fprintf(to,
                 "usage: krv5-card [OPTIONS]\n"
                 "Runs the krv5 driver on simulated Vantrel sound cards and serves its control\n"
                 "device to KRV5Api, krv5ctl and the mixer on a loopback socket.\n"
                 "\n"
                 "  --board 7.1|5.1   board model (default 7.1: board id 0x1145; 5.1: 0x1147)\n"
                 "  --ssid 0xNNNN     board id in the EEPROM, overriding the model's\n"
                 "  --cards N         number of boards, 1 to %u (default 1); only 4 are listed\n"
                 "  --settings FILE   the driver's persisted settings (default: %s)\n"
                 "  --listen ADDR     loopback address to serve, HOST:PORT; port 0 takes a free one\n"
                 "                    (default: $%s, else 127.0.0.1:%u)\n"
                 "  --spdif-in RATE|silence\n"
                 "                    what every card's S/PDIF input receives: a 1 kHz tone at RATE Hz\n"
                 "                    (1 to 1000000), or no signal at all (default: silence)\n"
                 "  --adc-in tone|silence|FILE.wav\n"
                 "                    what every card's ADC hears: a 1 kHz tone at half scale, silence\n"
                 "                    (default), or a WAV file of 1 or 2 channels played in a loop\n"
                 "                    (krv5play feed changes both inputs while the card host runs)\n"
                 "  --lockstep        the cards' time waits at each ASIO period (up to 10 s) until the\n"
                 "                    ASIO host is back with its next notification request, so that a\n"
                 "                    host held up by a busy machine loses nothing (for tests; by\n"
                 "                    default the cards run in real time and a late host loses periods)\n"
                 "  --help            this text\n"
                 "\n"
                 "Stop it with Ctrl-C (SIGINT) or SIGTERM; the settings are saved first.\n",
                 kMaxCards, "$XDG_STATE_HOME/krv5/card-settings.reg", transport::kCardAddressVariable,
                 transport::kDefaultCardPort);
}

// An empty XDG_STATE_HOME or HOME counts as unset, so with HOME=/home/u and no XDG_STATE_HOME the
// result is /home/u/.local/state/krv5/card-settings.reg; with neither it falls back to the system
// temp folder.
std::string DefaultSettingsFile()
{
    namespace fs = std::filesystem;
    fs::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg != '\0') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        state = fs::path(home) / ".local" / "state";
    } else {
        state = fs::temp_directory_path();
    }
    return (state / "krv5" / "card-settings.reg").string();
}

// Base 0 lets strtoul read "0x1147" as hex, a leading 0 as octal and anything else as decimal;
// trailing characters or a value above max reject the text, so "0x10000" fails for --ssid.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value)
{
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
    // The empty check matters because strtoul("") returns 0 with end at the terminator, which
    // would otherwise pass as zero.
    if (text.empty() || *end != '\0' || parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

bool ParseArguments(int argc, char** argv, Options* options, std::string* error)
{
    std::string addressError;
    // The environment is read before the loop so that --listen can replace it, yet a malformed
    // variable fails the run even when --listen is given.
    options->listen = transport::CardAddressFromEnvironment(&addressError);
    if (!addressError.empty()) {
        *error = addressError;
        return false;
    }
    // Set before the loop so that --settings overrides it.
    options->settingsFile = DefaultSettingsFile();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Returns at once, so arguments after --help are never checked, even invalid ones.
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        if (arg == "--lockstep") {
            options->lockstep = true;
            continue;
        }
        // Every option but --help and --lockstep takes a value, so an unknown flag at the end is
        // reported here as a missing value.
        if (i + 1 >= argc) {
            *error = "unknown option or missing value: " + arg;
            return false;
        }
        const std::string value = argv[++i];
        unsigned long number = 0;
        if (arg == "--board" && FindModel(value)) {
            // If --ssid came earlier its id stays; the model only supplies an id when none was
            // given.
            if (!options->boardIdGiven) {
                options->boardId = FindModel(value)->boardId;
            }
        } else if (arg == "--board") {
            *error = "--board takes 7.1 or 5.1, not '" + value + "'";
            return false;
        } else if (arg == "--ssid" && ParseNumber(value, 0xFFFF, &number)) {
            options->boardId = static_cast<uint16_t>(number);
            options->boardIdGiven = true;
        } else if (arg == "--cards" && ParseNumber(value, kMaxCards, &number) && number > 0) {
            options->cards = static_cast<unsigned>(number);
        } else if (arg == "--settings") {
            options->settingsFile = value;
        } else if (arg == "--spdif-in" && value == "silence") {
            options->spdifInRate = 0;
        } else if (arg == "--spdif-in" && ParseNumber(value, sim::Multitrack::kMaxSpdifInputRate, &number) &&
                   number > 0) {
            options->spdifInRate = static_cast<uint32_t>(number);
        } else if (arg == "--spdif-in") {
            *error = "--spdif-in takes a rate in Hz (1 to 1000000) or 'silence', not '" + value + "'";
            return false;
        } else if (arg == "--adc-in") {
            // ParseSignal writes its own message into *error, which is then prefixed with the
            // option name.
            if (!wavefile::ParseSignal(value, SIZE_MAX, &options->adcIn, error)) {
                *error = "--adc-in: " + *error;
                return false;
            }
        } else if (arg == "--listen") {
            // anyPort allows port 0, which lets the server pick a free port.
            auto address = transport::ParseCardAddress(value, error, /*anyPort=*/true);
            if (!address) {
                return false;
            }
            options->listen = *address;
        } else {
            *error = "bad value '" + value + "' for " + arg;
            return false;
        }
    }
    return true;
}

// The name a damaged settings file is kept under: "FILE.damaged", else the first
// free "FILE.damaged-N", so that an older damaged copy is never overwritten.
std::string DamagedCopyName(const std::string& file)
{
    const std::string base = file + ".damaged";
    std::string name = base;
    std::error_code ignored;
    // Numbering starts at 2, giving FILE.damaged, FILE.damaged-2, FILE.damaged-3 and so on; an
    // error while checking existence is ignored and ends the search.
    for (unsigned n = 2; std::filesystem::exists(name, ignored); ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

// A damaged file is moved aside rather than overwritten, so the user can still
// look at what it held; the card host then starts with default settings.
bool SetDamagedFileAside(const std::string& file, std::string* error)
{
    const std::string copy = DamagedCopyName(file);
    std::error_code failure;
    // The error_code form reports a failed move instead of throwing; without the move the corrupt
    // file would still be in the way.
    std::filesystem::rename(file, copy, failure);
    if (failure) {
        *error = "the settings file " + file + " is damaged and cannot be moved aside (" + failure.message() + ")";
        return false;
    }
    std::fprintf(stderr,
                 "krv5-card: the settings file %s is damaged (not a settings file); kept it as %s and "
                 "starting with default settings\n",
                 file.c_str(), copy.c_str());
    return true;
}

bool OpenSettings(const std::string& file, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code folderError;
    // A failure to create the folder is not fatal here; it is kept only to explain a later
    // access-denied result.
    fs::create_directories(fs::path(file).parent_path(), folderError);
    std::error_code ignored;
    // Checked before Registry::Open so a directory gets its own message instead of a generic read
    // error.
    if (fs::is_directory(file, ignored)) {
        *error = "the settings file " + file + " is a directory";
        return false;
    }
    NTSTATUS status = kernel::Registry::Open(file);
    // Only one retry: if the reopened file also fails, the checks below report it.
    if (status == STATUS_FILE_CORRUPT_ERROR) {
        if (!SetDamagedFileAside(file, error)) {
            return false;
        }
        status = kernel::Registry::Open(file);
    }
    // The message names the folder error when create_directories failed, otherwise it blames an
    // unwritable folder.
    if (status == STATUS_ACCESS_DENIED) {
        *error = "cannot write the settings file " + file +
                 (folderError ? " (" + folderError.message() + ")" : std::string(" (its folder is not writable)")) +
                 "; choose another with --settings FILE";
        return false;
    }
    if (!NT_SUCCESS(status)) {
        *error = "cannot read the settings file " + file;
        return false;
    }
    return true;
}

// Runtime failures exit with 1, while bad arguments and an unusable settings file exit with 2.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "krv5-card: %s\n", message.c_str());
    return 1;
}

// Blocks SIGINT and SIGTERM in every thread (all are created after this), so that
// the main thread alone takes them with sigwait.
sigset_t BlockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// The S/PDIF rate and source are set separately: a nonzero rate gets the standard tone, and rate 0
// gets silence.
void FeedInputs(sim::Envy24htBoard& board, const Options& options)
{
    board.SetAdcInput(cardhost::BoardAudioService::ToSource(options.adcIn));
    board.SetSpdifInputRate(options.spdifInRate);
    board.SetSpdifInput(options.spdifInRate == 0
                            ? sim::SignalSource::Silence()
                            : sim::SignalSource::Tone(wavefile::kToneHz, wavefile::kToneAmplitude));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseArguments(argc, argv, &options, &error)) {
        std::fprintf(stderr, "krv5-card: %s\n", error.c_str());
        PrintUsage(stderr);
        return 2;
    }
    if (options.help) {
        PrintUsage(stdout);
        return 0;
    }
    // This runs before the cards, clock and server start their threads, so every one of those
    // threads inherits the blocked mask.
    const sigset_t stopSignals = BlockStopSignals();
    kernel::SetClockMode(kernel::ClockMode::Real);
    // The settings file is opened before any card starts, and a failure here exits with 2 like an
    // argument error.
    if (!OpenSettings(options.settingsFile, &error)) {
        std::fprintf(stderr, "krv5-card: %s\n", error.c_str());
        return 2;
    }

    cardhost::CardSystem cards;
    std::vector<cardhost::CardStartResult> results;
    // Every card gets the same board id; --ssid or --board applies to all of them.
    std::vector<sim::BoardConfig> boards(options.cards, sim::BoardConfig{options.boardId, false});
    // Only a failure of the whole system stops the run; a single card that fails is reported below
    // with its status, and the host keeps running.
    if (!cards.Start(boards, &results, &error)) {
        return Fail(error);
    }
    for (const cardhost::CardStartResult& card : results) {
        std::printf("krv5-card: card %u: %s (board id 0x%04X) %s", card.slot, krv5::BoardModelName(card.boardId),
                    card.boardId, NT_SUCCESS(card.status) ? "started" : "failed to start");
        if (!NT_SUCCESS(card.status)) {
            std::printf(" (status 0x%08X)", static_cast<unsigned>(card.status));
        }
        std::printf("\n");
    }

    std::vector<sim::Envy24htBoard*> boardList;
    // This walks CardCount() rather than options.cards, so inputs are fed to exactly the cards the
    // system holds.
    for (size_t i = 0; i < cards.CardCount(); ++i) {
        sim::Envy24htBoard& board = cards.Card(i).Board();
        FeedInputs(board, options);
        boardList.push_back(&board);
    }
    // An empty predicate leaves the clock running in real time; only --lockstep makes it wait for
    // the ASIO client.
    cardhost::AudioClock::HoldPredicate hold;
    if (options.lockstep) {
        hold = cardhost::AsioAwaitsClient;
    }
    // Advances every board from one clock in 1 ms steps.
    cardhost::AudioClock audioClock(boardList, std::chrono::milliseconds(1), hold);

    cardhost::KernelBackend backend(cards);
    cardhost::CardServer server(backend);
    if (!server.Start(options.listen, &error)) {
        return Fail(error);
    }
    std::printf("krv5-card: listening on %s (settings: %s)\n", server.Address().ToString().c_str(),
                options.settingsFile.c_str());
    std::fflush(stdout);

    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, since both are blocked
    // everywhere else.
    sigwait(&stopSignals, &signal);
    std::printf("krv5-card: stopping (%s), saving settings\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    // Shutdown order: the server stops first so no new requests arrive, then the clock that
    // advances the boards, then the cards, and the registry is closed last.
    server.Stop();
    audioClock.Stop();
    cards.Shutdown();
    kernel::Registry::Close();
    std::printf("krv5-card: stopped\n");
    return 0;
}
