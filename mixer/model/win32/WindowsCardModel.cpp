/*
 * Builds a CKRV5Mixer that has not been opened yet. It uses the mixer interface chosen for the
 * device name and a new notification window. The message sink is moved in; the card and speaker
 * pointers are passed through unowned.
 */
#include "mixer/model/win32/WindowsCardModel.h"

#include "mixer/model/win32/NotificationWindow.h"
#include "mixer/model/win32/Win32MixerInterface.h"

namespace krv5model {

std::unique_ptr<CKRV5Mixer> CreateWindowsCardModel(std::unique_ptr<IMessageSink> messages, ICardSettings* card,
                                                   ISpeakerConfiguration* speakers, const char* deviceName)
{
    return std::make_unique<CKRV5Mixer>(MixerInterfaceFor(deviceName), std::make_unique<CNotificationWindow>(),
                                        std::move(messages), card, speakers);
}

} // namespace krv5model
