/*
 * Turns tab titles into accelerator letters and maps a key message to a page: F5 onwards by
 * position, or Alt with a letter or digit through the accelerator table.
 */
#include "mixer/app/SheetKeys.h"

#include <cctype>

TabAccelerators MakeTabAccelerators(const std::vector<std::string>& titles)
{
    TabAccelerators accelerators = {};
    // The loop stops at seven entries, so the last one always stays zero. A title such as "Mix&",
    // with nothing after "&", gets '-'.
    for (size_t tab = 0; tab < titles.size() && tab + 1 < accelerators.size(); ++tab) {
        const size_t amp = titles[tab].find('&');
        const char letter = amp != std::string::npos && amp + 1 < titles[tab].size()
                                ? titles[tab][amp + 1]
                                : '-';
        accelerators[tab] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return accelerators;
}

std::optional<int> PageForKey(const SheetKey& key, const TabAccelerators& accelerators,
                              int pageCount)
{
    if (key.message == WM_KEYDOWN || key.message == WM_SYSKEYDOWN) {
        // With three pages, F5, F6 and F7 give 0, 1 and 2. F8, or F5 with a modifier, gives
        // nullopt.
        if (!key.modifier && key.key >= VK_F5 && key.key < static_cast<WPARAM>(VK_F5 + pageCount)) {
            return static_cast<int>(key.key - VK_F5);
        }
        return std::nullopt;
    }
    // Characters above 0xFF are dropped before isalnum sees them. Since only letters and digits go
    // on, the '-' and zero entries can never match.
    if (key.message != WM_SYSCHAR || key.key > 0xFF || !std::isalnum(static_cast<int>(key.key))) {
        return std::nullopt;
    }
    const char wanted = static_cast<char>(std::toupper(static_cast<int>(key.key)));
    for (int tab = 0; tab < pageCount && tab < static_cast<int>(accelerators.size()); ++tab) {
        if (accelerators[tab] == wanted) {
            return tab;
        }
    }
    return std::nullopt;
}
