// A GUID as a constant initialiser, from the platform's value list of it
// (STATIC_<name>, reached through STATICGUIDOF). The platform's GUIDs are objects
// defined elsewhere, so a table built at compile time takes their values; the list
// is flat, and the braces around its last eight bytes are added here.
#pragma once

#define GUID_VALUE(...) GUID_VALUE_BRACED(__VA_ARGS__)
#define GUID_VALUE_BRACED(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
    {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}
