/*
 * Saves and loads the whole mixer state of one card through a settings file. Each command builds a
 * CardModel, which reads the card host's address from the environment, opens the card's mixer
 * device through the transport and wraps it in the mixer program's card model, which does the
 * actual reading and writing of the file. Saving writes to a temporary file beside the target and
 * renames it into place only after everything was written and flushed. Loading first scans the
 * whole file to check that it is a settings file of this device, rewinds it, and only then hands
 * it to the model.
 */
#include "tools/krv5mix/SettingsFileCommands.h"

#include "mixer/model/HeadlessSeams.h"
#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/SettingsText.h"
#include "mixer/model/SystemMixerInterface.h"
#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/TransportFilter.h"
#include "tools/krv5ctl/CardSession.h"
#include "tools/krv5ctl/Errors.h"

#include "transport/CardAddress.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace krv5mix {

namespace {

using krv5ctl::CommandFailed;
using krv5ctl::UsageError;

// The card's mixer device and control-library card, opened as the mixer program's
// card model.
class CardModel {
public:
    // Throws CommandFailed when the address in the environment is bad, when the card has no mixer
    // device, or when the device does not open. The device name from its caps is what Open is
    // given and what the loader checks a file against.
    explicit CardModel(unsigned card)
    {
        std::string error;
        const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
        if (!error.empty()) {
            throw CommandFailed(error);
        }
        system_ = std::make_unique<krv5mixer::MixerSystem>(std::make_unique<krv5mixer::TransportCards>(address));
        krv5mixer::MixerDevice* device = system_->Device(card);
        if (!device) {
            const std::string why = system_->EnumerationError();
            throw CommandFailed("no mixer device " + std::to_string(card) + " on the card host at " +
                                address.ToString() + (why.empty() ? "" : ": " + why));
        }
        deviceName_ = device->Caps().name;
        // cards_ is declared first, so it is already constructed when this body runs.
        settings_ = std::make_unique<krv5model::SndHwCardSettings>(cards_.Card(card));
        model_ = std::make_unique<krv5model::CKRV5Mixer>(
            std::make_unique<krv5model::SystemMixerInterface>(*system_, nullptr),
            std::make_unique<krv5model::NoNotificationWindow>(),
            std::make_unique<krv5model::StreamMessages>(stderr), settings_.get(), nullptr);
        if (!model_->Open(deviceName_.c_str(), 0, 0)) {
            throw CommandFailed("cannot open the mixer device \"" + deviceName_ + "\"");
        }
    }

    krv5model::CKRV5Mixer& Model() { return *model_; }
    const std::string& DeviceName() const { return deviceName_; }

private:
    // Members are destroyed in reverse order: model_ goes first, before the settings_ and system_
    // it was given, and cards_ goes last.
    krv5ctl::CardSession cards_;
    std::unique_ptr<krv5mixer::MixerSystem> system_;
    std::string deviceName_;
    std::unique_ptr<krv5model::SndHwCardSettings> settings_;
    std::unique_ptr<krv5model::CKRV5Mixer> model_;
};

// Lets File close its stream on every exit path, including when a CommandFailed is thrown after
// fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno, so it must be called before any other library call can change it.
std::string SystemError()
{
    return std::strerror(errno);
}

// The device a section header names: "Begin settings: NAME<tab>...".
std::string HeaderDevice(const std::string& line, size_t keyLength)
{
    // For "Begin settings: Main\tx" with keyLength 14, at steps past ':' and the space to 16 and
    // "Main" is returned. Without a tab, the rest of the line is returned. A header with no colon
    // works the same way.
    size_t at = keyLength;
    if (at < line.size() && line[at] == ':') {
        ++at;
    }
    while (at < line.size() && line[at] == ' ') {
        ++at;
    }
    const size_t end = line.find('\t', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The model loads whatever a file holds; the tool refuses a file that is not a
// settings file or that was saved from another mixer device.
void CheckSettingsFile(std::FILE* file, const std::string& path, const std::string& deviceName)
{
    // Either header is checked for a device name, but only "Begin settings" marks the file as a
    // settings file.
    static constexpr const char* kHeaders[] = {"Begin NonWSS Settings", "Begin settings"};
    bool begun = false;
    std::string line;
    while (krv5model::ReadSettingsLine(file, &line)) {
        for (const char* header : kHeaders) {
            const size_t length = std::strlen(header);
            if (line.compare(0, length, header) != 0) {
                continue;
            }
            // Comparing pointers is enough here, because header walks over kHeaders itself.
            begun = begun || header == kHeaders[1];
            const std::string named = HeaderDevice(line, length);
            // An empty name is let through, so a header that names no device matches any device.
            if (!named.empty() && named != deviceName) {
                throw CommandFailed(path + " holds the settings of the mixer device \"" + named + "\", not of \"" +
                                    deviceName + "\"; nothing was changed");
            }
        }
    }
    if (!begun) {
        throw CommandFailed(path + " is not a mixer settings file (it has no \"Begin settings\" line); "
                                   "nothing was changed");
    }
    // The scan leaves the stream at its end, and the model reads from wherever the stream stands.
    std::rewind(file);
}

} // namespace

// The card model is opened before anything is written, so a card that cannot be reached leaves no
// temporary file behind.
void SaveSettings(const krv5ctl::Invocation& invocation, std::span<const std::string> args)
{
    if (args.size() != 1) {
        throw UsageError("usage: krv5mix save FILE.ams");
    }
    const std::filesystem::path target(args[0]);
    CardModel card(invocation.card);
    // Written beside the target and put in its place only when complete, so that a
    // failed write never leaves half a file where the old one was.
    std::filesystem::path temporary = target;
    temporary += ".saving";
    {
        File file(std::fopen(temporary.string().c_str(), "w"));
        if (!file) {
            throw CommandFailed("cannot write " + temporary.string() + ": " + SystemError());
        }
        // True only if the model reported success, the buffered data flushed, and the stream shows
        // no error.
        const bool written = card.Model().SaveToFile(file.get()) && std::fflush(file.get()) == 0 &&
                             !std::ferror(file.get());
        // errno is taken here, before fclose, which may change it.
        const std::string why = SystemError();
        // release() hands the stream to fclose, so File does not close it a second time. A failing
        // close counts as a failed write, since buffered data can fail only then.
        if (std::fclose(file.release()) != 0 || !written) {
            std::filesystem::remove(temporary);
            throw CommandFailed("cannot write " + temporary.string() + ": " + why + "; " + target.string() +
                                " was left as it was");
        }
    }
    std::error_code error;
    // The error_code overload reports instead of throwing, so the temporary file can be removed
    // before failing.
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary);
        throw CommandFailed("cannot replace " + target.string() + ": " + error.message());
    }
    std::printf("saved the mixer settings of \"%s\" to %s\n", card.DeviceName().c_str(), target.string().c_str());
}

// The file is opened before the card model is built, so a missing file fails before the card host
// is involved.
void LoadSettings(const krv5ctl::Invocation& invocation, std::span<const std::string> args)
{
    if (args.size() != 1) {
        throw UsageError("usage: krv5mix load FILE.ams");
    }
    const std::string& path = args[0];
    File file(std::fopen(path.c_str(), "r"));
    if (!file) {
        throw CommandFailed("cannot read " + path + ": " + SystemError());
    }
    CardModel card(invocation.card);
    CheckSettingsFile(file.get(), path, card.DeviceName());
    card.Model().LoadFromFile(file.get());
    std::printf("loaded the mixer settings of \"%s\" from %s\n", card.DeviceName().c_str(), path.c_str());
}

} // namespace krv5mix
