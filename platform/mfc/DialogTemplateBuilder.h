// A dialog template written in memory, for dialogs that have no resource of their own:
// the header, an optional font and the items, laid out as the dialog manager reads them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CDialogTemplateBuilder {
public:
    // The predefined window classes an item may name by atom instead of by name.
    enum ClassAtom : WORD {
        Button = 0x0080,
        Edit = 0x0081,
        Static = 0x0082,
        ListBox = 0x0083,
        ScrollBar = 0x0084,
        ComboBox = 0x0085,
    };
    // A position and size in dialog units.
    struct Box {
        short x;
        short y;
        short cx;
        short cy;
    };

    CDialogTemplateBuilder(DWORD dwStyle, Box box, const char* caption, DWORD dwExStyle = 0);

    // Sets DS_SETFONT: the dialog and its controls use this font, and it scales the units.
    void SetFont(WORD pointSize, const char* faceName);
    // FALSE (and nothing added) once the template holds as many items as it can count.
    bool AddItem(ClassAtom atom, WORD id, DWORD dwStyle, Box box, const char* text, DWORD dwExStyle = 0);
    bool AddItem(const char* className, WORD id, DWORD dwStyle, Box box, const char* text,
                 DWORD dwExStyle = 0);

    // The template, DWORD-aligned; valid until the builder is changed or destroyed.
    LPCDLGTEMPLATE GetTemplate();
    // Its size in bytes.
    size_t GetSize();
    int GetItemCount() const { return static_cast<int>(items_.size()); }

private:
    struct Item {
        DWORD style;
        DWORD exStyle;
        Box box;
        WORD id;
        WORD atom;             // 0 when the class is named
        std::string className;
        std::string text;
    };

    void Build();

    DWORD style_;
    DWORD exStyle_;
    Box box_;
    std::string caption_;
    WORD pointSize_ = 0;
    std::string faceName_;
    std::vector<Item> items_;
    std::vector<DWORD> buffer_; // DWORDs, so the template starts on the alignment it needs
    bool built_ = false;
};
