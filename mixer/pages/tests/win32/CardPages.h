// The mixer pages on a running card, as the program would set them up: the control
// library's first card, its board and 3D-sound value read once, the card's model
// opened with its lines named, and a page host answering with those facts. Used by
// the end-to-end tests and by toolkit-gallery --pages.
#pragma once

#include "api/KRV5Api.h"
#include "mixer/model/CardSettings.h"
#include "mixer/model/HeadlessSeams.h"
#include "mixer/model/win32/WindowsCardModel.h"
#include "mixer/pages/CardModelOpening.h"
#include "mixer/pages/tests/win32/PageHostStub.h"

#include <cstdio>
#include <memory>
#include <string>

namespace pagetest {

class CardPages {
public:
    // sound3d: switch the card's 3D sound to this before the model opens (the mixer
    // device lays its lines out by it); null leaves the card as it is.
    bool Open(const unsigned long* sound3d, std::string* error)
    {
        if (m_api.InitializeDriver() == 0 || m_api.m_pSndHw[0] == nullptr) {
            *error = "no card: is krv5-card running at KRV5_CARD?";
            return false;
        }
        CSndHw& card = *m_api.m_pSndHw[0];
        unsigned long value = sound3d != nullptr ? *sound3d : 0;
        if (sound3d != nullptr && card.GetSetEnableSensaura(&value, 1) != 0) {
            *error = "the card refused the 3D-sound switch";
            return false;
        }
        value = 0;
        card.GetSetEnableSensaura(&value, 0);
        m_settings = std::make_unique<krv5model::SndHwCardSettings>(card);
        m_host = std::make_unique<PageHostStub>(card.GetSSID(), static_cast<uint32_t>(value), &card);
        m_model = krv5model::CreateWindowsCardModel(std::make_unique<krv5model::StreamMessages>(stderr),
                                                    m_settings.get(), nullptr);
        if (!krv5pages::OpenCardModel(*m_model, *m_host)) {
            *error = "cannot open the card's mixer device";
            return false;
        }
        return true;
    }

    krv5model::CKRV5Mixer* Model() const { return m_model.get(); }
    const PageHostStub& Host() const { return *m_host; }
    PageHostStub& MutableHost() { return *m_host; }
    CSndHw& Card() const { return *m_api.m_pSndHw[0]; }
    bool SevenOne() const { return m_host->SubsystemId() == 0x1145; }

private:
    CKRv5Api m_api;
    std::unique_ptr<krv5model::SndHwCardSettings> m_settings;
    std::unique_ptr<PageHostStub> m_host;
    std::unique_ptr<krv5model::CKRV5Mixer> m_model;
};

} // namespace pagetest
