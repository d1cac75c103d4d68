// The main sheet's keyboard page switching: F5 to F10 pick a page by position, Alt
// with a tab's accelerator letter (the character after the "&" of its title) by name.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

using TabAccelerators = std::array<char, 8>;

// One accelerator per title in tab order, upper case, '-' for a title without "&";
// the rest zero.
TabAccelerators MakeTabAccelerators(const std::vector<std::string>& titles);

struct SheetKey {
    UINT message;  // WM_KEYDOWN, WM_SYSKEYDOWN or WM_SYSCHAR
    WPARAM key;    // virtual key, or the character
    bool modifier; // Alt, Ctrl or Shift held (for the key-down messages)
};

// The page the key asks for, or nullopt when the key is not the sheet's.
std::optional<int> PageForKey(const SheetKey& key, const TabAccelerators& accelerators,
                              int pageCount);
