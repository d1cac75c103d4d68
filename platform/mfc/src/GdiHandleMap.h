// The calling thread's GDI wrapper objects by handle: permanent ones (owned by
// their creators) and temporary ones (owned here until the next idle time).
#pragma once

#include <windows.h>

#include <memory>
#include <unordered_map>

class CGdiObject;

struct GdiHandleMap {
    std::unordered_map<HGDIOBJ, CGdiObject*> permanent;
    // Several per handle when one handle was asked for as different kinds.
    std::unordered_multimap<HGDIOBJ, std::unique_ptr<CGdiObject>> temporary;

    GdiHandleMap() = default;
    ~GdiHandleMap();
    GdiHandleMap(const GdiHandleMap&) = delete;
    GdiHandleMap& operator=(const GdiHandleMap&) = delete;

    // nullptr once the thread's map is gone (a static wrapper destroyed at exit).
    static GdiHandleMap* ForThisThread();
};
