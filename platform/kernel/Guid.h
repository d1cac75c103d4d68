// GUIDs and their definition. DEFINE_GUID gives an inline constant, so a GUID may
// be defined in a header and used from any translation unit; INITGUID is not
// needed (and is harmless).
#pragma once

#include "platform/kernel/NtDef.h"

typedef struct _GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    UCHAR Data4[8];
} GUID, IID, CLSID, *LPGUID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return __builtin_memcmp(&a, &b, sizeof(GUID)) == 0;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

// A GUID's value as a brace-less initializer list, for tables built at compile
// time: STATIC_<name> is defined for the GUIDs that such tables hold by value,
// and DEFINE_GUID_FROM_STATIC(name) defines the GUID from it.
#define STATICGUIDOF(guid) STATIC_##guid
#define DEFINE_GUID_FROM_STATIC(name) DEFINE_GUID_FROM_LIST(name, STATIC_##name)
#define DEFINE_GUID_FROM_LIST(name, ...) DEFINE_GUID(name, __VA_ARGS__)
