#include "mixer/app/LanguageTable.h"

#include "platform/mfc/Wnd.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr LCID kEnglish = 1033;
constexpr LCID kGerman = 1031;

// The languages offered on the Misc page, in its order.
constexpr LCID kOfferedLanguages[] = {
    1030, // Danish
    1031, // German
    1033, // English (United States)
    1034, // Spanish
    1036, // French
    1040, // Italian
    1043, // Dutch
    1044, // Norwegian
    1045, // Polish
    1046, // Portuguese (Brazil)
    1035, // Finnish
    1053, // Swedish
};

// The C runtime's locale names by primary language; any other language formats as English.
struct RuntimeLocale {
    WORD primaryLanguage;
    const char* name;
};
constexpr RuntimeLocale kRuntimeLocales[] = {
    {LANG_DANISH, "danish"},   {LANG_GERMAN, "german"},         {LANG_SPANISH, "spanish"},
    {LANG_FINNISH, "finnish"}, {LANG_FRENCH, "french"},         {LANG_ITALIAN, "italian"},
    {LANG_DUTCH, "dutch"},     {LANG_NORWEGIAN, "norwegian"},   {LANG_POLISH, "polish"},
    {LANG_PORTUGUESE, "portuguese"}, {LANG_SWEDISH, "swedish"},
};

const char* RuntimeLocaleName(LCID language)
{
    const WORD primary = PRIMARYLANGID(LANGIDFROMLCID(language));
    for (const RuntimeLocale& locale : kRuntimeLocales) {
        if (locale.primaryLanguage == primary) {
            return locale.name;
        }
    }
    return "english";
}

// The languages a text is looked for in after the current one: English, then the neutral, user
// and system defaults, and last German, the one language that has texts English lacks.
constexpr LANGID kFallbackLanguages[] = {kEnglish, LANG_NEUTRAL, LANG_USER_DEFAULT, LANG_SYSTEM_DEFAULT,
                                         kGerman};
// Texts from here up are the framework's own.
constexpr UINT kFrameworkTexts = 0xE000;
constexpr UINT kStringsPerBlock = 16;
constexpr int kTextBufferSize = 512;
constexpr int kCaptionBufferSize = 1024;

BOOL CALLBACK NoteLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR wanted)
{
    auto* const found = reinterpret_cast<std::pair<LANGID, bool>*>(wanted);
    found->second = language == found->first;
    return found->second ? FALSE : TRUE; // stop once found
}

// FindResourceEx falls back to another language when the wanted one lacks the block, so
// the block's own languages are asked first: a text is taken only from its language.
bool HasBlockInLanguage(HMODULE module, LPCSTR block, LANGID language)
{
    std::pair<LANGID, bool> found{language, false};
    ::EnumResourceLanguagesA(module, RT_STRING, block, NoteLanguage, reinterpret_cast<LONG_PTR>(&found));
    return found.second;
}

// The UTF-16 text of string id in exactly this language; empty when it has none.
std::wstring_view FindStringEntry(HMODULE module, UINT id, LANGID language)
{
    const LPCSTR block = MAKEINTRESOURCEA(id / kStringsPerBlock + 1);
    if (!HasBlockInLanguage(module, block, language)) {
        return {};
    }
    const HRSRC resource = ::FindResourceExA(module, RT_STRING, block, language);
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
    const auto* entry = static_cast<const WCHAR*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
    if (entry == nullptr) {
        return {};
    }
    // Each entry is a 16-bit length and that many UTF-16 units.
    const WCHAR* const end = entry + ::SizeofResource(module, resource) / sizeof(WCHAR);
    for (UINT skip = id % kStringsPerBlock; skip > 0 && entry < end; --skip) {
        entry += 1 + *entry;
    }
    if (entry >= end || entry + 1 + *entry > end) {
        return {};
    }
    return {entry + 1, *entry};
}

// The thread language's ANSI code page, or the system's when the language has none.
UINT ThreadCodePage()
{
    DWORD codePage = 0;
    const int got = ::GetLocaleInfoA(::GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                     reinterpret_cast<LPSTR>(&codePage), sizeof codePage / sizeof(char));
    return got > 0 && codePage != 0 ? codePage : CP_ACP;
}

bool ToAnsi(std::wstring_view text, std::string* out)
{
    const UINT codePage = ThreadCodePage();
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    out->assign(static_cast<size_t>(size), '\0');
    return ::WideCharToMultiByte(codePage, 0, text.data(), length, out->data(), size, nullptr, nullptr) == size;
}

} // namespace

CLanguageTable::CLanguageTable() : CLanguageTable(::GetUserDefaultLCID()) {}

CLanguageTable::CLanguageTable(LCID userDefault)
{
    SetLanguage(userDefault != 0 ? userDefault : kEnglish);
}

BOOL CLanguageTable::SetLanguage(LCID language)
{
    if (!::IsValidLocale(language, LCID_SUPPORTED) || !::SetThreadLocale(language)) {
        return FALSE;
    }
    std::setlocale(LC_ALL, RuntimeLocaleName(language));
    m_language = language;
    return TRUE;
}

int CLanguageTable::GetLanguageCount() const
{
    return static_cast<int>(std::size(kOfferedLanguages));
}

BOOL CLanguageTable::GetLanguage(int index, LCID* language, LPSTR name, int size) const
{
    if (index < 0 || index >= GetLanguageCount() || language == nullptr || name == nullptr || size <= 0) {
        return FALSE;
    }
    const LCID id = kOfferedLanguages[index];
    if (::GetLocaleInfoA(id, LOCALE_SNATIVELANGNAME, name, size) <= 0) {
        return FALSE;
    }
    *language = id;
    return TRUE;
}

bool CLanguageTable::FindText(UINT id, std::string* text) const
{
    if (id >= kFrameworkTexts) {
        CString framework;
        if (!framework.LoadString(id)) {
            return false;
        }
        *text = framework.str();
        return true;
    }
    const HMODULE module = ::GetModuleHandleA(nullptr);
    const LANGID current = LANGIDFROMLCID(m_language);
    if (const std::wstring_view entry = FindStringEntry(module, id, current); !entry.empty()) {
        return ToAnsi(entry, text);
    }
    for (const LANGID language : kFallbackLanguages) {
        if (const std::wstring_view entry = FindStringEntry(module, id, language); !entry.empty()) {
            return ToAnsi(entry, text);
        }
    }
    return false;
}

BOOL CLanguageTable::LoadText(UINT id, LPSTR buffer, int size) const
{
    std::string text;
    if (buffer == nullptr || size <= 0 || !FindText(id, &text)) {
        return FALSE;
    }
    const size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
    return TRUE;
}

CString CLanguageTable::LoadText(UINT id) const
{
    char text[kTextBufferSize];
    return LoadText(id, text, sizeof text) ? CString(text) : CString();
}

void CLanguageTable::LocalizeDialog(CWnd* pWnd) const
{
    const HWND parent = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    if (parent == nullptr) {
        return;
    }
    char caption[kCaptionBufferSize];
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const auto id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (LoadText(id, caption, sizeof caption)) {
            ::SetWindowTextA(child, caption);
        }
    }
}
