// A model over scripted devices: the card-like "Vantrel Wave" with a hidden
// destination and a hidden source line, and a second device to tell apart.
#pragma once

#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/tests/FakeMixer.h"

#include <cstdio>
#include <memory>
#include <string>

namespace krv5model::test {

inline constexpr uint32_t kVolume = 0x50030001;
inline constexpr uint32_t kMute = 0x20010002;
inline constexpr uint32_t kPeakMeter = 0x10020001;
inline constexpr uint32_t kMux = 0x70010001;
inline constexpr uint32_t kMixerSelect = 0x71010001;

// Control ids of the scripted card.
enum : uint32_t {
    kMasterVolume = 0x1A,
    kMasterMute = 0x1B,
    kMasterMeter = 0x1C,
    kWaveVolume = 0x2A,
    kWaveMute = 0x2B,  // uniform
    kHiddenSourceVolume = 0x3A,
    kCdVolume = 0x4A,
    kCdUnknownType = 0x4B,
    kCdNoType = 0x4C,
    kRecordSource = 0x22,  // uniform MUX, 4 items
    kRecordMixer = 0x23,   // stereo, 3 items
    kHiddenDestinationVolume = 0x5A,
    kHiddenDestinationSourceVolume = 0x5B,
};

std::vector<FakeDevice> ScriptedDevices();

class CardSettingsStub final : public ICardSettings {
public:
    bool GetSet(CardSetting setting, uint32_t* value, bool set) override;

    uint32_t values[6] = {0, 4, 0, 0, 0, 48000};
    int sets = 0;
};

class SpeakersStub final : public ISpeakerConfiguration {
public:
    uint32_t QuerySpeakerMode() override { return mode; }
    bool ApplySpeakerMode(uint32_t newMode) override
    {
        applied.push_back(newMode);
        mode = newMode;
        return true;
    }

    uint32_t mode = 6;
    std::vector<uint32_t> applied;
};

struct ModelRig {
    explicit ModelRig(std::vector<FakeDevice> devices = ScriptedDevices());

    bool OpenCard() { return model->Open("Vantrel Wave", 0, 0); }

    FakeMixerInterface* mixer = nullptr;
    FakeWindow* window = nullptr;
    std::vector<std::pair<std::string, MessageIcon>> messages;
    CardSettingsStub card;
    SpeakersStub speakers;
    std::unique_ptr<CKRV5Mixer> model;
};

// A temporary file holding `text`, positioned at its start; closed on destruction.
class TextFile {
public:
    explicit TextFile(const std::string& text = "");
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    std::FILE* get() const { return file_; }
    // Everything the file holds.
    std::string Contents() const;

private:
    std::FILE* file_;
};

} // namespace krv5model::test
