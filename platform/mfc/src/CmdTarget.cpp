/*
 * Gives CCmdTarget an empty message map and the lookup that walks a chain of maps through
 * pfnGetBaseMap, starting at the object's own map. The first entry that matches is returned, so
 * entries in a derived map win over the same entries in its base maps.
 */
#include "platform/mfc/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // Holds only the end marker; with its null base pointer, this map ends the walk in
    // FindMessageEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nSig != AfxSig_end; ++entry) {
            // An entry covers the id range nID..nLastID inclusive; e.g. nID 100 and nLastID 105
            // match id 103.
            if (entry->nMessage == message && entry->nCode == code && entry->nID <= id && id <= entry->nLastID) {
                return entry;
            }
        }
    }
    return nullptr;
}
