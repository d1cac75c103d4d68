// How many GDI objects and device contexts the framework's wrappers hold alive.
// Wine's GetGuiResources always answers 0, so leak checks count here instead.
#pragma once

enum class AfxGdiKind { Pen, Brush, Font, Bitmap, Region, DC };

// Counted: every object a wrapper created (CreatePen, CreateCompatibleDC, ...)
// until a wrapper frees it, even when it was detached and attached again in between;
// every foreign object a wrapper took over with Attach, until it is freed or detached
// again; every window context of a CPaintDC, CClientDC or CWindowDC (or a paint
// begun through a CDC) until it is ended or released. A context merely attached to
// a CDC is never counted: the CDC does not free it.
int AfxGdiLiveObjects();
int AfxGdiLiveObjects(AfxGdiKind kind);
