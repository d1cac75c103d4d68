#include "mixer/model/KRV5Mixer.h"

#include "mixer/model/SettingsText.h"

#include <cstring>

namespace krv5model {

namespace {

struct CardKey {
    const char* name;
    CardSetting setting;
};

// After "SpeakerMode", in the order written.
constexpr CardKey kCardKeys[] = {
    {"Front12Mode", CardSetting::FrontJack},
    {"SPDIFConfig", CardSetting::SpdifConfig},
    {"SPDIFSource", CardSetting::SpdifSource},
    {"DigInSource", CardSetting::DigitalInputSource},
    {"Out0Source", CardSetting::Out0Source},
    {"DefSampleRate", CardSetting::SampleRate},
};

constexpr char kSpeakerModeKey[] = "SpeakerMode";

} // namespace

CKRV5Mixer::CKRV5Mixer(std::unique_ptr<IMixerInterface> mixer, std::unique_ptr<INotificationWindow> window,
                       std::unique_ptr<IMessageSink> messages, ICardSettings* card, ISpeakerConfiguration* speakers)
    : CWssMixer(std::move(mixer), std::move(window), std::move(messages)), card_(card), speakers_(speakers)
{
}

uint32_t CKRV5Mixer::QuerySpeakerMode()
{
    if (speakers_) {
        speakerMode_ = speakers_->QuerySpeakerMode();
    }
    return speakerMode_;
}

bool CKRV5Mixer::SaveToFile(std::FILE* file)
{
    if (!file) {
        return false;
    }
    const MIXERCAPSA& caps = Caps();
    std::fprintf(file, "Begin NonWSS Settings: %.*s\t%i\t%i %i\n",
                 static_cast<int>(strnlen(caps.szPname, sizeof caps.szPname)), caps.szPname,
                 static_cast<int>(caps.vDriverVersion), static_cast<int>(caps.wMid), static_cast<int>(caps.wPid));
    std::fprintf(file, "%s %i\n", kSpeakerModeKey, static_cast<int>(QuerySpeakerMode()));
    for (const CardKey& key : kCardKeys) {
        uint32_t value = 0;  // what a failed query leaves
        if (card_) {
            card_->GetSet(key.setting, &value, false);
        }
        std::fprintf(file, "%s %i\n", key.name, static_cast<int>(value));
    }
    return CWssMixer::SaveToFile(file);
}

bool CKRV5Mixer::LoadFromFile(std::FILE* file)
{
    if (!file) {
        return false;
    }
    // A key without a number is searched (it moves the position) but changes nothing.
    int32_t mode = 0;
    bool converted = false;
    if (ReadKeyValue(file, kSpeakerModeKey, &mode, &converted) && converted) {
        speakerMode_ = static_cast<uint32_t>(mode);
        if (speakers_) {
            speakers_->ApplySpeakerMode(speakerMode_);
        }
    }
    for (const CardKey& key : kCardKeys) {
        int32_t value = 0;
        if (ReadKeyValue(file, key.name, &value, &converted) && converted && card_) {
            uint32_t word = static_cast<uint32_t>(value);
            card_->GetSet(key.setting, &word, true);
        }
    }
    // The generic section follows the keys; a file missing "DefSampleRate" leaves
    // the position at its end, and then no control line is applied.
    return CWssMixer::LoadFromFile(file);
}

} // namespace krv5model
