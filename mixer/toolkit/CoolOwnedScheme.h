// CCoolOwnedScheme: the colour scheme a skinned window embeds, handing the scheme's
// virtual operations to its owner. The owner always drops its caches in
// OnSchemeChanged. An owner with looks to choose from names its highest style
// (kMaxSchemeStyle); one that has a background answers for it
// (SchemeBackgroundBitmap, SchemeBackgroundRect).
#pragma once

#include "mixer/toolkit/CoolColorScheme.h"

template <class Owner>
class CCoolOwnedScheme : public CCoolColorScheme {
public:
    explicit CCoolOwnedScheme(Owner& owner) : m_owner(owner) {}
    CCoolOwnedScheme(const CCoolOwnedScheme&) = delete;
    CCoolOwnedScheme& operator=(const CCoolOwnedScheme&) = delete;

    void OnSchemeChanged() override { m_owner.OnSchemeChanged(); }

    // The same style again changes nothing; one above the owner's highest is refused.
    BOOL SetStyle(int style) override
    {
        if constexpr (requires { Owner::kMaxSchemeStyle; }) {
            if (style == Style()) {
                return TRUE;
            }
            if (style < 0 || style > Owner::kMaxSchemeStyle) {
                return FALSE;
            }
            StoreStyle(style); // drops the owner's caches
            return TRUE;
        } else {
            return CCoolColorScheme::SetStyle(style);
        }
    }

    BOOL GetBackgroundBitmap(CCoolBitmap** out) override
    {
        if constexpr (requires(Owner& o) { o.SchemeBackgroundBitmap(out); }) {
            return m_owner.SchemeBackgroundBitmap(out);
        } else {
            return CCoolColorScheme::GetBackgroundBitmap(out);
        }
    }

    BOOL GetBackgroundRect(RECT* out) override
    {
        if constexpr (requires(Owner& o) { o.SchemeBackgroundRect(out); }) {
            return m_owner.SchemeBackgroundRect(out);
        } else {
            return CCoolColorScheme::GetBackgroundRect(out);
        }
    }

private:
    Owner& m_owner;
};
