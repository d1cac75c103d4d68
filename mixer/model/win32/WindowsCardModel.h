// The card's mixer model as a Windows program builds it: over the mixer interface
// that lists the device, with the hidden notification window on the calling thread.
#pragma once

#include "mixer/model/KRV5Mixer.h"

#include <memory>

namespace krv5model {

inline constexpr char kCardMixerDevice[] = "Vantrel Wave";

// Not yet opened: the caller opens it on the thread that is to receive its notices.
// `card` and `speakers` are not owned and may be null (see CKRV5Mixer).
std::unique_ptr<CKRV5Mixer> CreateWindowsCardModel(std::unique_ptr<IMessageSink> messages, ICardSettings* card,
                                                   ISpeakerConfiguration* speakers,
                                                   const char* deviceName = kCardMixerDevice);

} // namespace krv5model
