// What every mixer-bound page takes from the program through the process's page
// host: its texts in the current language and the facts fixed at start-up.
#pragma once

#include "mixer/pages/LineMap.h"
#include "platform/mfc/String.h"

#include <windows.h>

class CSndHw;
class CWnd;

namespace krv5pages {

// The text from the host's language table; empty without a host or a text.
CString PageText(UINT textId);
// The control captions whose ids have texts (the group box's among them). Without a
// host the captions of the dialog resource stay.
void LocalizePage(CWnd* page);
// The host's start-up 3D-sound value; 0 (off) without a host.
bool Sound3dAtStart();
// The host's board; the 5.1 board without a host.
Board HostBoard();
// The host's card; null without a host or a card.
CSndHw* PageCard();

} // namespace krv5pages
