/*
 * Reads or writes one card setting through the card interface, picking the card call by the
 * setting and passing the value through a long-sized word that the call may change.
 */
#include "mixer/model/CardSettings.h"

#include "api/KRV5Api.h"

namespace krv5model {

bool SndHwCardSettings::GetSet(CardSetting setting, uint32_t* value, bool set)
{
    unsigned long word = *value;
    // An unlisted setting makes no call and keeps this failure code as its result.
    unsigned long result = KRV5API_FAILED;
    switch (setting) {
    case CardSetting::FrontJack: result = card_.GetSetFrontjack(&word, set); break;
    case CardSetting::SpdifConfig: result = card_.GetSetSPDIFConfig(&word, set); break;
    case CardSetting::SpdifSource: result = card_.GetSetSPDIFSource(&word, set); break;
    case CardSetting::DigitalInputSource: result = card_.GetSetDigInSource(&word, set); break;
    case CardSetting::Out0Source: result = card_.GetSetOut0Source(&word, set); break;
    case CardSetting::SampleRate: result = card_.GetSetSampleRate(&word, set); break;
    }
    *value = static_cast<uint32_t>(word);
    return result == 0;
}

} // namespace krv5model
