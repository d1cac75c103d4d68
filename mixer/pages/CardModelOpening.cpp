/*
 * Opens the card model by device name and then names its channel lines. NameLines gets the line
 * map's rows and a loader that reads each name from the module's string table.
 */
#include "mixer/pages/CardModelOpening.h"

#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/win32/WindowsCardModel.h"
#include "mixer/pages/LineMap.h"

#include <windows.h>

#include <optional>
#include <string>

namespace krv5pages {
namespace {

// The platform's own string loading: the module's table in the thread's language.
std::optional<std::string> LoadPlatformText(int textId)
{
    // A string longer than 63 characters comes back cut short to fit this buffer.
    char text[64] = {};
    // A result of 0 means the table has no string for that id, so the caller gets no text for it.
    if (::LoadStringA(::GetModuleHandleA(nullptr), static_cast<UINT>(textId), text, sizeof text) <= 0) {
        return std::nullopt;
    }
    return std::string(text);
}

} // namespace

bool OpenCardModel(krv5model::CKRV5Mixer& model, const IMixerPageHost& host)
{
    if (!model.Open(krv5model::kCardMixerDevice, 0, 0)) {
        return false;
    }
    // Any nonzero start-up 3D-sound value counts as on when the map is built.
    const std::vector<LineMapRow> rows =
        LineMap(BoardFromSubsystem(host.SubsystemId()), host.Sound3dAtStart() != 0);
    NameLines(model, rows, LoadPlatformText);
    return true;
}

} // namespace krv5pages
