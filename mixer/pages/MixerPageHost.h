// What the mixer pages ask of the program around them: the card, the language table
// and the facts fixed at start-up. The mixer program's application object answers;
// so does the toolkit gallery, which shows the pages without the program.
#pragma once

#include <windows.h>

#include <cstdint>

class CLanguageTable;
class CSndHw;

class IMixerPageHost {
public:
    virtual ~IMixerPageHost() = default;

    // The texts of the current language.
    virtual const CLanguageTable& Languages() const = 0;
    // Makes the language the program's current one (the Misc page's choice); FALSE,
    // and nothing changed, for a language the system does not know.
    virtual BOOL SetLanguage(LCID language) = 0;
    // The card the program works on (the control library's first card); null when
    // the host has no control library.
    virtual CSndHw* Card() const = 0;
    // The card's subsystem id: it tells the boards apart (0x1145 is the 7.1 board).
    virtual uint16_t SubsystemId() const = 0;
    // The card's 3D-sound value read once at start-up: nonzero selects the line map
    // with the two extra source lines for the whole run.
    virtual uint32_t Sound3dAtStart() const = 0;
    // "KRV5Mixer": the semaphore, Run value and settings-file filter are named by it.
    virtual LPCSTR ApplicationName() const = 0;
};

// The process's host, as the framework's application object is reached. The host
// registers itself for its lifetime; null while none is registered.
IMixerPageHost* MixerPageHost();
void SetMixerPageHost(IMixerPageHost* host);
