/*
 * Answers the mixer pages' questions through the process's page host, with a fixed fallback when
 * no host is registered. The fallbacks are empty text, untranslated captions, 3D off, the 5.1
 * board and no card.
 */
#include "mixer/pages/PageContext.h"

#include "mixer/app/LanguageTable.h"
#include "mixer/pages/MixerPageHost.h"

namespace krv5pages {

CString PageText(UINT textId)
{
    const IMixerPageHost* const host = MixerPageHost();
    return host != nullptr ? host->Languages().LoadText(textId) : CString();
}

void LocalizePage(CWnd* page)
{
    if (const IMixerPageHost* const host = MixerPageHost(); host != nullptr) {
        host->Languages().LocalizeDialog(page);
    }
}

bool Sound3dAtStart()
{
    const IMixerPageHost* const host = MixerPageHost();
    // Any nonzero host value counts as on.
    return host != nullptr && host->Sound3dAtStart() != 0;
}

Board HostBoard()
{
    const IMixerPageHost* const host = MixerPageHost();
    return host != nullptr ? BoardFromSubsystem(host->SubsystemId()) : Board::FivePointOne;
}

CSndHw* PageCard()
{
    const IMixerPageHost* const host = MixerPageHost();
    return host != nullptr ? host->Card() : nullptr;
}

} // namespace krv5pages
