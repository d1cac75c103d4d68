// The program's language: the thread's language and the C runtime's locale follow it, and
// texts are looked up by id in it, then in English, then in German.
#pragma once

#include "mixer/app/LanguageMessages.h"
#include "platform/mfc/String.h"

#include <windows.h>

#include <string>

class CWnd;

class CLanguageTable {
public:
    // The user's default language (English when the system names none) becomes current.
    CLanguageTable();
    // The same with the given default (0: none), as the system would name it.
    explicit CLanguageTable(LCID userDefault);

    // Makes the language current for the thread and the runtime's number formats. FALSE,
    // and nothing changed, for an id the system does not know as a locale.
    BOOL SetLanguage(LCID language);
    LCID GetCurrentLanguage() const { return m_language; }

    // The languages the user may choose, in the order the Misc page offers them.
    int GetLanguageCount() const;
    // The index-th language's id and its name in its own language. FALSE for an index
    // outside the table or when the system has no name for the language.
    BOOL GetLanguage(int index, LCID* language, LPSTR name, int size) const;

    // The text in the thread language's ANSI code page, at most size - 1 characters and a
    // terminating zero. FALSE (buffer untouched) when no language has the text.
    BOOL LoadText(UINT id, LPSTR buffer, int size) const;
    // The same, looked up with a 512-byte buffer; empty when there is no such text.
    CString LoadText(UINT id) const;

    // Every direct child of pWnd whose control id has a text takes it as its caption.
    void LocalizeDialog(CWnd* pWnd) const;

private:
    bool FindText(UINT id, std::string* text) const;

    LCID m_language = 0;
};
