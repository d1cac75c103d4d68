// A char string with MFC's CString names and value semantics. Positions and counts are
// ints as in MFC; out-of-range positions are clamped where MFC clamps them (Left, Mid,
// Right, Find) and rejected with std::out_of_range where it would touch a character
// that is not there (GetAt, SetAt).
#pragma once

#include <windows.h>

#include <compare>
#include <cstdarg>
#include <string>

#ifndef __MINGW_PRINTF_FORMAT
#define __MINGW_PRINTF_FORMAT printf
#endif

class CString {
public:
    CString() = default;
    // A null pointer makes an empty string; a MAKEINTRESOURCE id loads that string.
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    explicit CString(char ch, int nRepeat = 1);
    CString(std::string str) : m_str(std::move(str)) {}

    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    operator LPCSTR() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    // The character at nIndex; nIndex == GetLength() reads the terminating zero.
    char GetAt(int nIndex) const;
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);

    CString& operator+=(const CString& str);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    CString& Append(LPCSTR pch, int nLength);

    // strcmp-like: negative, zero or positive. A null pointer compares as "".
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;

    CString Left(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Right(int nCount) const;
    // Tokens separated by any run of the characters in pszTokens. iStart moves past each
    // token; an empty string with iStart == -1 says there are no more.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // Positions from 0, or -1 when not found (or iStart lies past the end).
    int Find(char ch, int iStart = 0) const;
    int Find(LPCSTR pszSub, int iStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Upper and lower case by the system's ANSI code page, as the rest of the program sees text.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);

    // Each returns how many characters or substrings it replaced, removed or inserted
    // (Insert and Delete: the new length).
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int iIndex, char ch);
    int Insert(int iIndex, LPCSTR psz);
    int Delete(int iIndex, int nCount = 1);

    // printf formatting of any length. A null or failing format throws
    // std::invalid_argument and leaves the string as it was.
    void Format(LPCSTR pszFormat, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
    void Format(UINT nFormatID, ...);
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // The string nID of the module's string table, in the language the system picks or in
    // wLanguageID (with the system's fallback when that language lacks the string table
    // block). FALSE, and the string unchanged, when there is no such string.
    BOOL LoadString(UINT nID);
    BOOL LoadString(UINT nID, LANGID wLanguageID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID, LANGID wLanguageID);

    // Direct writing: the buffer holds at least nMinBufLength characters plus a terminating
    // zero and is valid until ReleaseBuffer, which sets the length (-1: up to the first zero).
    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

    friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.Compare(b) <=> 0; }
    friend std::strong_ordering operator<=>(const CString& a, LPCSTR b) { return a.Compare(b) <=> 0; }

private:
    std::string m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);
