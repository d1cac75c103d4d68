// The card settings that the mixer interface does not carry, as the card section
// of a settings file reaches them: the speaker configuration of the sound system
// (the Speaker page's speaker test provides it) and the card's own settings
// through the control library.
#pragma once

#include <cstdint>

class CSndHw;

namespace krv5model {

class ISpeakerConfiguration {
public:
    virtual ~ISpeakerConfiguration() = default;
    // The configuration last read or set.
    virtual uint32_t QuerySpeakerMode() = 0;
    // Sets the sound system's configuration; true when it took it.
    virtual bool ApplySpeakerMode(uint32_t mode) = 0;
};

// The card keys after "SpeakerMode", in the order a settings file holds them.
enum class CardSetting { FrontJack, SpdifConfig, SpdifSource, DigitalInputSource, Out0Source, SampleRate };

class ICardSettings {
public:
    virtual ~ICardSettings() = default;
    // set false reads the setting into *value, true sets the card from it; true on success.
    virtual bool GetSet(CardSetting setting, uint32_t* value, bool set) = 0;
};

// The settings of one card through its control-library object (not owned).
class SndHwCardSettings final : public ICardSettings {
public:
    explicit SndHwCardSettings(CSndHw& card) : card_(card) {}
    bool GetSet(CardSetting setting, uint32_t* value, bool set) override;

private:
    CSndHw& card_;
};

} // namespace krv5model
