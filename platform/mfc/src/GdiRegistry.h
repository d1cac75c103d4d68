// The book behind AfxGdiLiveObjects: the handles the wrappers answer for, by kind.
// Process-wide, since a handle may be freed on another thread than made it.
#pragma once

#include "platform/mfc/GdiLiveObjects.h"

#include <windows.h>

namespace afxgdi {

// A handle made by a wrapper: counted until Freed.
void Created(HANDLE handle, AfxGdiKind kind);
// A handle from elsewhere that a wrapper now owns: counted until Freed or Released.
// A handle already counted stays as it is.
void Adopted(HANDLE handle, AfxGdiKind kind);
// The handle was destroyed by a wrapper.
void Freed(HANDLE handle);
// A wrapper gave the handle up without destroying it: a foreign one leaves the
// count, one a wrapper made stays counted until some wrapper frees it.
void Released(HANDLE handle);
// A window context has no unique handle (a class or own DC repeats it), so it is
// counted by its holder, not by handle.
void WindowContextTaken();
void WindowContextGiven();

// The kind of a GDI object handle; false for anything the wrappers do not know.
bool KindOf(HGDIOBJ handle, AfxGdiKind* kind);

} // namespace afxgdi
