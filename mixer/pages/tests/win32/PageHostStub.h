// A page host for tests and tools without the mixer program: English texts from the
// program's tables, a board and a start-up 3D-sound value of the caller's choice. It
// is the process's host while it lives.
#pragma once

#include "mixer/app/LanguageTable.h"
#include "mixer/pages/MixerPageHost.h"

class PageHostStub final : public IMixerPageHost {
public:
    static constexpr LCID kEnglish = 1033;

    PageHostStub(uint16_t subsystemId, uint32_t sound3d, CSndHw* card = nullptr)
        : m_languages(kEnglish), m_card(card), m_subsystemId(subsystemId), m_sound3d(sound3d)
    {
        SetMixerPageHost(this);
    }
    ~PageHostStub() override
    {
        m_languages.SetLanguage(kEnglish); // the thread's language, for whoever runs next
        SetMixerPageHost(nullptr);
    }
    PageHostStub(const PageHostStub&) = delete;
    PageHostStub& operator=(const PageHostStub&) = delete;

    CLanguageTable& MutableLanguages() { return m_languages; }

    const CLanguageTable& Languages() const override { return m_languages; }
    BOOL SetLanguage(LCID language) override { return m_languages.SetLanguage(language); }
    CSndHw* Card() const override { return m_card; }
    uint16_t SubsystemId() const override { return m_subsystemId; }
    uint32_t Sound3dAtStart() const override { return m_sound3d; }
    LPCSTR ApplicationName() const override { return "KRV5Mixer"; }

private:
    CLanguageTable m_languages;
    CSndHw* m_card;
    uint16_t m_subsystemId;
    uint32_t m_sound3d;
};
