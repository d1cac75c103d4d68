// CKRV5Mixer: the card's own mixer model. Its settings files carry, before the
// generic section, the card settings the mixer interface does not: the speaker
// configuration, front jack, S/PDIF, digital input, output routing and sample rate.
#pragma once

#include "mixer/model/CardSettings.h"
#include "mixer/model/WssMixer.h"

namespace krv5model {

class CKRV5Mixer : public CWssMixer {
public:
    // `card` and `speakers` are not owned and may be null: a setting without its
    // provider is written as 0 (the speaker configuration as remembered) and not set.
    CKRV5Mixer(std::unique_ptr<IMixerInterface> mixer, std::unique_ptr<INotificationWindow> window,
               std::unique_ptr<IMessageSink> messages, ICardSettings* card, ISpeakerConfiguration* speakers);

    bool LoadFromFile(std::FILE* file) override;
    bool SaveToFile(std::FILE* file) override;

    // The speaker configuration last read or written through a settings file.
    uint32_t SpeakerMode() const { return speakerMode_; }

private:
    uint32_t QuerySpeakerMode();

    ICardSettings* card_;
    ISpeakerConfiguration* speakers_;
    uint32_t speakerMode_ = 0;
};

} // namespace krv5model
