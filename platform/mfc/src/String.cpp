/*
 * Implements CString over a std::string m_str, with int positions and counts clamped into range
 * rather than refused and null text pointers read as empty. Formatting retries vsnprintf with a
 * buffer sized from its first answer, and LoadString finds the entry in its 16-string RT_STRING
 * block and converts it from UTF-16 to the ANSI code page. GetAt and SetAt throw
 * std::out_of_range, and Format throws std::invalid_argument on a null or unusable format or a
 * missing format string.
 */
#include "platform/mfc/String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr char kWhitespace[] = " \t\n\v\f\r";
// A string table entry is a 16-bit length and that many UTF-16 units; 16 entries per block.
constexpr UINT kStringsPerBlock = 16;
constexpr UINT kLastStringId = 0xFFFF;

LPCSTR OrEmpty(LPCSTR psz)
{
    return psz != nullptr ? psz : "";
}

// Clamps a position or count from the caller into [0, limit].
size_t Clamp(int value, size_t limit)
{
    // E.g. Clamp(-3, 10) is 0 and Clamp(15, 10) is 10.
    return value <= 0 ? 0 : std::min(static_cast<size_t>(value), limit);
}

// Ends a started va_list however the variadic function is left.
class VaListEnd {
public:
    // Holds a reference to the caller's va_list, so it must be made after va_start.
    explicit VaListEnd(va_list& args) : args_(args) {}
    VaListEnd(const VaListEnd&) = delete;
    VaListEnd& operator=(const VaListEnd&) = delete;
    ~VaListEnd() { va_end(args_); }

private:
    va_list& args_;
};

int ToPosition(size_t pos)
{
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

std::string FormatToString(LPCSTR pszFormat, va_list args)
{
    if (pszFormat == nullptr) {
        throw std::invalid_argument("CString::Format: null format");
    }
    // Starts at 256 characters; the extra byte passed below lets vsnprintf write its terminator
    // over the one std::string keeps after its end.
    std::string out(256, '\0');
    for (;;) {
        va_list attempt;
        // Each attempt needs its own copy, because formatting consumes the arguments.
        va_copy(attempt, args);
        // C99 vsnprintf: the full length of the result whatever the buffer holds.
        const int needed = std::vsnprintf(out.data(), out.size() + 1, pszFormat, attempt);
        va_end(attempt);
        if (needed < 0) {
            throw std::invalid_argument(std::string("CString::Format: cannot format \"") + pszFormat + "\"");
        }
        // E.g. a 1000-character result: the first attempt reports 1000 > 256, the string grows to
        // 1000 and the second attempt fits; a short result just shrinks the string.
        const bool fitted = static_cast<size_t>(needed) <= out.size();
        out.resize(static_cast<size_t>(needed));
        if (fitted) {
            return out;
        }
    }
}

// The UTF-16 text of string nID in its block, or nullptr when the table has no such string.
const WCHAR* FindStringEntry(HINSTANCE hInstance, UINT nID, LANGID wLanguageID, int* length)
{
    if (nID > kLastStringId) {
        return nullptr;
    }
    // Block ids start at 1; e.g. nID 35 is entry 3 of block 3 (35 % 16 and 35 / 16 + 1).
    const LPCSTR blockName = MAKEINTRESOURCEA(nID / kStringsPerBlock + 1);
    const HRSRC block = ::FindResourceExA(hInstance, RT_STRING, blockName, wLanguageID);
    const HGLOBAL loaded = block != nullptr ? ::LoadResource(hInstance, block) : nullptr;
    const auto* entry = static_cast<const WCHAR*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
    if (entry == nullptr) {
        return nullptr;
    }
    const WCHAR* const end = entry + ::SizeofResource(hInstance, block) / sizeof(WCHAR);
    // Each entry is its length word plus that many units, so skipping one moves 1 + length.
    for (UINT skip = nID % kStringsPerBlock; skip > 0 && entry < end; --skip) {
        entry += 1 + *entry;
    }
    // Also refuses an entry whose text would run past the end of the block.
    if (entry >= end || *entry == 0 || entry + 1 + *entry > end) {
        return nullptr; // a zero length marks an unused id inside a used block
    }
    *length = *entry;
    return entry + 1;
}

} // namespace

CString::CString(LPCSTR psz)
{
    if (psz == nullptr) {
        return;
    }
    // A pointer that is really a small integer is read as a string id; if loading fails the string
    // stays empty.
    if (IS_INTRESOURCE(psz)) {
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    } else {
        m_str = psz;
    }
}

CString::CString(LPCSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0) {
        m_str.assign(pch, static_cast<size_t>(nLength));
    }
}

// A negative or zero repeat gives an empty string.
CString::CString(char ch, int nRepeat) : m_str(Clamp(nRepeat, std::string::npos), ch) {}

CString& CString::operator=(LPCSTR psz)
{
    // Goes through the constructor so string ids are loaded here too.
    return *this = CString(psz);
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

char CString::GetAt(int nIndex) const
{
    // Unlike SetAt, the index equal to the length is allowed and returns the terminating '\0',
    // e.g. "abc".GetAt(3).
    if (nIndex < 0 || nIndex > GetLength()) {
        throw std::out_of_range("CString::GetAt: position " + std::to_string(nIndex) + " outside a string of " +
                                std::to_string(GetLength()));
    }
    return m_str.c_str()[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength()) {
        throw std::out_of_range("CString::SetAt: position " + std::to_string(nIndex) + " outside a string of " +
                                std::to_string(GetLength()));
    }
    m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& str)
{
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    m_str += OrEmpty(psz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

CString& CString::Append(LPCSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0) {
        m_str.append(pch, static_cast<size_t>(nLength));
    }
    return *this;
}

int CString::Compare(LPCSTR psz) const
{
    return std::strcmp(m_str.c_str(), OrEmpty(psz));
}

int CString::CompareNoCase(LPCSTR psz) const
{
    return _stricmp(m_str.c_str(), OrEmpty(psz));
}

CString CString::Left(int nCount) const
{
    return CString(m_str.substr(0, Clamp(nCount, m_str.size())));
}

CString CString::Mid(int iFirst) const
{
    return CString(m_str.substr(Clamp(iFirst, m_str.size())));
}

CString CString::Mid(int iFirst, int nCount) const
{
    const size_t first = Clamp(iFirst, m_str.size());
    // E.g. "hello".Mid(3, 10): first is 3, the count is clamped to 2, giving "lo".
    return CString(m_str.substr(first, Clamp(nCount, m_str.size() - first)));
}

CString CString::Right(int nCount) const
{
    const size_t count = Clamp(nCount, m_str.size());
    return CString(m_str.substr(m_str.size() - count));
}

CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const
{
    // An iStart outside the string ends tokenising with -1 and an empty result.
    if (iStart >= 0 && iStart < GetLength()) {
        const std::string_view delimiters = OrEmpty(pszTokens);
        const size_t first = m_str.find_first_not_of(delimiters, static_cast<size_t>(iStart));
        if (first != std::string::npos) {
            // No later delimiter gives npos, held to the length. E.g. "a,,b" with ",": from 0
            // gives "a" and iStart 2; from 2 the delimiter is skipped, giving "b" and iStart 5;
            // from 5 the call gives -1.
            const size_t end = std::min(m_str.find_first_of(delimiters, first), m_str.size());
            iStart = static_cast<int>(end) + 1;
            return CString(m_str.substr(first, end - first));
        }
    }
    iStart = -1;
    return CString();
}

int CString::Find(char ch, int iStart) const
{
    // A start past the end gives -1; a negative start searches from 0.
    return iStart > GetLength() ? -1 : ToPosition(m_str.find(ch, Clamp(iStart, m_str.size())));
}

int CString::Find(LPCSTR pszSub, int iStart) const
{
    return iStart > GetLength() ? -1 : ToPosition(m_str.find(OrEmpty(pszSub), Clamp(iStart, m_str.size())));
}

int CString::ReverseFind(char ch) const
{
    return ToPosition(m_str.rfind(ch));
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    return ToPosition(m_str.find_first_of(OrEmpty(pszCharSet)));
}

CString& CString::MakeUpper()
{
    ::CharUpperBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeLower()
{
    ::CharLowerBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhitespace);
}

CString& CString::TrimLeft(char chTarget)
{
    const char targets[] = {chTarget, '\0'};
    return TrimLeft(targets);
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    // When every character is a target, npos is held to the size and the whole string is erased.
    m_str.erase(0, std::min(m_str.find_first_not_of(OrEmpty(pszTargets)), m_str.size()));
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhitespace);
}

CString& CString::TrimRight(char chTarget)
{
    const char targets[] = {chTarget, '\0'};
    return TrimRight(targets);
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    const size_t last = m_str.find_last_not_of(OrEmpty(pszTargets));
    // When no character lies outside the targets, everything is erased from 0.
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    for (char& ch : m_str) {
        if (ch == chOld) {
            ch = chNew;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    const std::string_view from = OrEmpty(pszOld);
    const std::string_view to = OrEmpty(pszNew);
    // An empty pattern would match at every position, so nothing is replaced and 0 is returned.
    if (from.empty()) {
        return 0;
    }
    int count = 0;
    std::string result;
    size_t done = 0;
    // Searching resumes after each match and new text is built in result, so matches never overlap
    // and inserted text is never rescanned; e.g. "aaa" with "aa" to "b" gives "ba" and 1.
    for (size_t found = m_str.find(from); found != std::string::npos; found = m_str.find(from, done)) {
        result.append(m_str, done, found - done).append(to);
        done = found + from.size();
        ++count;
    }
    result.append(m_str, done);
    m_str = std::move(result);
    return count;
}

int CString::Remove(char ch)
{
    // std::erase returns how many characters it removed.
    const auto removed = std::erase(m_str, ch);
    return static_cast<int>(removed);
}

int CString::Insert(int iIndex, char ch)
{
    m_str.insert(Clamp(iIndex, m_str.size()), 1, ch);
    // Returns the new length; the index is clamped into the string.
    return GetLength();
}

int CString::Insert(int iIndex, LPCSTR psz)
{
    m_str.insert(Clamp(iIndex, m_str.size()), OrEmpty(psz));
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    const size_t first = Clamp(iIndex, m_str.size());
    m_str.erase(first, Clamp(nCount, m_str.size() - first));
    return GetLength();
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // Made after va_start, so va_end also runs when FormatV throws.
    const VaListEnd end(args);
    FormatV(pszFormat, args);
}

void CString::Format(UINT nFormatID, ...)
{
    CString format;
    // A missing format string throws before va_start, so no va_list is left open.
    if (!format.LoadString(nFormatID)) {
        throw std::invalid_argument("CString::Format: no string " + std::to_string(nFormatID));
    }
    va_list args;
    va_start(args, nFormatID);
    const VaListEnd end(args);
    FormatV(format, args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    m_str = FormatToString(pszFormat, args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const VaListEnd end(args);
    AppendFormatV(pszFormat, args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    m_str += FormatToString(pszFormat, args);
}

BOOL CString::LoadString(UINT nID)
{
    return LoadString(::GetModuleHandle(nullptr), nID);
}

BOOL CString::LoadString(UINT nID, LANGID wLanguageID)
{
    return LoadString(::GetModuleHandle(nullptr), nID, wLanguageID);
}

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID)
{
    // The neutral language asks for the system's own choice, as LoadString does.
    return LoadString(hInstance, nID, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID, LANGID wLanguageID)
{
    int length = 0;
    const WCHAR* const text = FindStringEntry(hInstance, nID, wLanguageID, &length);
    if (text == nullptr) {
        return FALSE;
    }
    // The first call measures the ANSI bytes, which can exceed the UTF-16 units in a multibyte
    // code page; the second converts into a buffer of that size.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size <= 0 ||
        ::WideCharToMultiByte(CP_ACP, 0, text, length, converted.data(), size, nullptr, nullptr) != size) {
        return FALSE;
    }
    // On any failure above, m_str keeps its old text.
    m_str = std::move(converted);
    return TRUE;
}

LPSTR CString::GetBuffer()
{
    // The pointer is m_str's own storage and lasts only until m_str next changes.
    return m_str.data();
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    // Only grows; a negative or smaller size keeps the current length.
    if (static_cast<size_t>(std::max(nMinBufLength, 0)) > m_str.size()) {
        m_str.resize(static_cast<size_t>(nMinBufLength));
    }
    return m_str.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(Clamp(nNewLength, std::string::npos));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A negative length cuts at the first '\0'; e.g. GetBuffer(260) filled with "abc" ends as 3
    // characters.
    const size_t length = nNewLength < 0 ? ::strnlen(m_str.c_str(), m_str.size()) : Clamp(nNewLength, m_str.size());
    m_str.resize(length);
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.str() + b.str());
}

CString operator+(const CString& a, LPCSTR b)
{
    return CString(a) += b;
}

CString operator+(LPCSTR a, const CString& b)
{
    return CString(a != nullptr ? a : "") += b;
}

CString operator+(const CString& a, char b)
{
    return CString(a) += b;
}

CString operator+(char a, const CString& b)
{
    return CString(a) += b;
}
