/*
 * Maps GDI handles to wrapper objects for each thread. Wrappers that create, attach or take a
 * stock handle register themselves as permanent. FromHandle makes a temporary wrapper, of the
 * handle's kind, for any handle it does not find, and the thread's map keeps it until
 * DeleteTempMap. A temporary wrapper's handle is cleared before it is destroyed, so its destructor
 * deletes nothing. Created, attached, freed and released handles are reported to the afxgdi
 * registry, and once the thread's map is destroyed, lookups return null and registration is
 * skipped.
 */
#include "platform/mfc/GdiObject.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Font.h"
#include "platform/mfc/Pen.h"
#include "platform/mfc/Rgn.h"
#include "platform/mfc/src/GdiHandleMap.h"
#include "platform/mfc/src/GdiRegistry.h"

namespace {

// Set by the map's destructor; after that ForThisThread answers null instead of handing out a
// destroyed object.
thread_local bool t_mapGone = false;

// A temporary object of the handle's own kind, so that the typed FromHandle of
// each wrapper finds it again.
std::unique_ptr<CGdiObject> TemporaryOfKind(HGDIOBJ hObject)
{
    AfxGdiKind kind;
    // Handles of a kind the registry does not know get a plain CGdiObject.
    if (!afxgdi::KindOf(hObject, &kind)) {
        return std::make_unique<CGdiObject>();
    }
    switch (kind) {
    case AfxGdiKind::Pen:
        return std::make_unique<CPen>();
    case AfxGdiKind::Brush:
        return std::make_unique<CBrush>();
    case AfxGdiKind::Font:
        return std::make_unique<CFont>();
    case AfxGdiKind::Bitmap:
        return std::make_unique<CBitmap>();
    case AfxGdiKind::Region:
        return std::make_unique<CRgn>();
    default:
        return std::make_unique<CGdiObject>();
    }
}

} // namespace

GdiHandleMap* GdiHandleMap::ForThisThread()
{
    if (t_mapGone) {
        return nullptr;
    }
    // Constructed on first use in each thread.
    thread_local GdiHandleMap map;
    return &map;
}

GdiHandleMap::~GdiHandleMap()
{
    // Set before the members are torn down, so from here on any wrapper that reaches for the map
    // gets null.
    t_mapGone = true;
    for (auto& [hObject, object] : temporary) {
        object->m_hObject = nullptr; // a temporary object never deletes what it stands for
    }
}

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::LookUp(HGDIOBJ hObject)
{
    GdiHandleMap* const map = GdiHandleMap::ForThisThread();
    if (map == nullptr) {
        return nullptr;
    }
    // A permanent wrapper wins over any temporary one for the same handle.
    const auto permanent = map->permanent.find(hObject);
    if (permanent != map->permanent.end()) {
        return permanent->second;
    }
    // With several temporary wrappers for one handle, whichever one find returns is used.
    const auto temporary = map->temporary.find(hObject);
    return temporary != map->temporary.end() ? temporary->second.get() : nullptr;
}

CGdiObject* CGdiObject::KeepTemporary(std::unique_ptr<CGdiObject> object)
{
    GdiHandleMap* const map = GdiHandleMap::ForThisThread();
    if (map == nullptr) {
        return nullptr;
    }
    // Read before the move empties the pointer.
    const HGDIOBJ hObject = object->m_hObject;
    // The flag makes Detach skip Released, because temporary wrappers are never entered in the
    // registry.
    object->m_temporary = true;
    return map->temporary.emplace(hObject, std::move(object))->second.get();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (hObject == nullptr) {
        return nullptr;
    }
    if (CGdiObject* const found = LookUp(hObject)) {
        return found;
    }
    // A new wrapper is made only for a handle no wrapper already answers for.
    std::unique_ptr<CGdiObject> temporary = TemporaryOfKind(hObject);
    temporary->m_hObject = hObject;
    return KeepTemporary(std::move(temporary));
}

void CGdiObject::DeleteTempMap()
{
    GdiHandleMap* const map = GdiHandleMap::ForThisThread();
    if (map == nullptr) {
        return;
    }
    // Moved out first: a temporary object's destructor looks the map up again.
    auto temporary = std::move(map->temporary);
    // Clearing after the move makes the map certainly empty before the loop runs.
    map->temporary.clear();
    // Clearing each handle before the local map goes out of scope means destroying these wrappers
    // deletes no GDI object.
    for (auto& [hObject, object] : temporary) {
        object->m_hObject = nullptr;
    }
}

void CGdiObject::MakePermanent()
{
    if (GdiHandleMap* const map = GdiHandleMap::ForThisThread()) {
        // A second wrapper for the same handle replaces the first in the map.
        map->permanent[m_hObject] = this;
    }
}

void CGdiObject::LeavePermanent()
{
    GdiHandleMap* const map = GdiHandleMap::ForThisThread();
    if (map == nullptr) {
        return;
    }
    const auto found = map->permanent.find(m_hObject);
    // Erases only if this object is the one registered, so an older wrapper that was replaced
    // cannot unregister the newer one.
    if (found != map->permanent.end() && found->second == this) {
        map->permanent.erase(found);
    }
}

BOOL CGdiObject::TakeCreated(HGDIOBJ hObject, AfxGdiKind kind)
{
    if (hObject == nullptr) {
        return FALSE;
    }
    m_hObject = hObject;
    // The registry entry comes before the map entry; DeleteObject reverses both.
    afxgdi::Created(hObject, kind);
    MakePermanent();
    return TRUE;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    AfxGdiKind kind;
    // Refuses a wrapper that already holds a handle, and any handle KindOf does not recognise,
    // null included.
    if (m_hObject != nullptr || !afxgdi::KindOf(hObject, &kind)) {
        return FALSE;
    }
    m_hObject = hObject;
    afxgdi::Adopted(hObject, kind);
    MakePermanent();
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    const HGDIOBJ hObject = m_hObject;
    if (hObject != nullptr) {
        LeavePermanent();
        // Temporary wrappers were never registered, so only the others tell the registry.
        if (!m_temporary) {
            afxgdi::Released(hObject);
        }
        m_hObject = nullptr;
    }
    return hObject;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr) {
        return FALSE;
    }
    // If GDI refuses, the handle, map entry and registry entry all stay as they were.
    if (!::DeleteObject(m_hObject)) {
        return FALSE;
    }
    LeavePermanent();
    afxgdi::Freed(m_hObject);
    m_hObject = nullptr;
    return TRUE;
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    if (!CanCreate()) {
        return FALSE;
    }
    // Stock objects are made permanent but never entered in the registry, so they never count as
    // live.
    m_hObject = ::GetStockObject(nIndex);
    if (m_hObject == nullptr) {
        return FALSE;
    }
    MakePermanent();
    return TRUE;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    // An empty wrapper answers 0, the same value GDI gives on failure.
    return m_hObject != nullptr ? ::GetObjectA(m_hObject, nCount, lpObject) : 0;
}

UINT CGdiObject::GetObjectType() const
{
    return m_hObject != nullptr ? static_cast<UINT>(::GetObjectType(m_hObject)) : 0;
}
