// The base of the GDI object wrappers: one handle, owned. The object deletes its
// handle when destroyed, whether it made it or took it over with Attach.
#pragma once

#include "platform/mfc/GdiLiveObjects.h"

#include <windows.h>

#include <memory>

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    // The permanent object holding the handle on this thread, else a temporary one
    // of the handle's kind that lives until the thread's next idle time
    // (DeleteTempMap). Temporary objects never delete their handle by themselves.
    static CGdiObject* FromHandle(HGDIOBJ hObject);
    static void DeleteTempMap();

    // Takes ownership of a GDI object. FALSE for a null handle, a handle that is no
    // pen, brush, font, bitmap or region, or while this object holds one already.
    BOOL Attach(HGDIOBJ hObject);
    // Gives the handle up without deleting it.
    HGDIOBJ Detach();
    // Deletes the handle. When the system refuses (a bitmap still selected into a
    // context), the object keeps it and answers FALSE.
    BOOL DeleteObject();

    // A stock object: held but not owned in effect, since deleting one does nothing.
    BOOL CreateStockObject(int nIndex);
    int GetObject(int nCount, LPVOID lpObject) const;
    UINT GetObjectType() const;

    HGDIOBJ m_hObject = nullptr;

protected:
    // Takes a handle a wrapper just made; FALSE (nothing held) for a null handle.
    BOOL TakeCreated(HGDIOBJ hObject, AfxGdiKind kind);
    // FALSE when the object already holds a handle: making a second one would lose one.
    bool CanCreate() const { return m_hObject == nullptr; }

    template <typename T>
    static T* FromHandleAs(HGDIOBJ hObject)
    {
        if (hObject == nullptr) {
            return nullptr;
        }
        if (T* const found = dynamic_cast<T*>(LookUp(hObject))) {
            return found;
        }
        auto temporary = std::make_unique<T>();
        temporary->m_hObject = hObject;
        return static_cast<T*>(KeepTemporary(std::move(temporary)));
    }

private:
    static CGdiObject* LookUp(HGDIOBJ hObject);
    static CGdiObject* KeepTemporary(std::unique_ptr<CGdiObject> object);
    void MakePermanent();
    void LeavePermanent();

    // A temporary object stands for a handle another holder answers for.
    bool m_temporary = false;
};
