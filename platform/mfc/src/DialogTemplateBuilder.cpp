#include "platform/mfc/DialogTemplateBuilder.h"

#include <cstring>

namespace {

// Writes the template's 16-bit units; a DWORD boundary is an even count of them,
// since the finished template is copied to a DWORD-aligned buffer.
class TemplateWriter {
public:
    void Word(WORD value) { words_.push_back(value); }
    void Dword(DWORD value)
    {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Box(const CDialogTemplateBuilder::Box& box)
    {
        for (const short value : {box.x, box.y, box.cx, box.cy}) {
            Word(static_cast<WORD>(value));
        }
    }
    // Templates hold UTF-16 text; ours comes in the program's ANSI code page.
    void Text(const std::string& text)
    {
        if (!text.empty()) {
            const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                     nullptr, 0);
            std::wstring wide(static_cast<size_t>(length), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
            for (const wchar_t c : wide) {
                Word(static_cast<WORD>(c));
            }
        }
        Word(0);
    }
    void AlignDword()
    {
        if (words_.size() % 2 != 0) {
            Word(0);
        }
    }
    const std::vector<WORD>& Words() const { return words_; }

private:
    std::vector<WORD> words_;
};

constexpr size_t kMaxItems = 0xFFFF; // the header counts its items in a WORD
constexpr WORD kOrdinal = 0xFFFF;    // marks a class given by atom

} // namespace

CDialogTemplateBuilder::CDialogTemplateBuilder(DWORD dwStyle, Box box, const char* caption, DWORD dwExStyle)
    : style_(dwStyle), exStyle_(dwExStyle), box_(box), caption_(caption != nullptr ? caption : "")
{
}

void CDialogTemplateBuilder::SetFont(WORD pointSize, const char* faceName)
{
    pointSize_ = pointSize;
    faceName_ = faceName != nullptr ? faceName : "";
    style_ |= DS_SETFONT;
    built_ = false;
}

bool CDialogTemplateBuilder::AddItem(ClassAtom atom, WORD id, DWORD dwStyle, Box box, const char* text,
                                     DWORD dwExStyle)
{
    if (items_.size() >= kMaxItems) {
        return false;
    }
    items_.push_back({dwStyle, dwExStyle, box, id, static_cast<WORD>(atom), {}, text != nullptr ? text : ""});
    built_ = false;
    return true;
}

bool CDialogTemplateBuilder::AddItem(const char* className, WORD id, DWORD dwStyle, Box box, const char* text,
                                     DWORD dwExStyle)
{
    if (items_.size() >= kMaxItems || className == nullptr || *className == '\0') {
        return false;
    }
    items_.push_back({dwStyle, dwExStyle, box, id, 0, className, text != nullptr ? text : ""});
    built_ = false;
    return true;
}

void CDialogTemplateBuilder::Build()
{
    TemplateWriter out;
    // DLGTEMPLATE, then the menu (none), the window class (the dialog's own), the caption.
    out.Dword(style_);
    out.Dword(exStyle_);
    out.Word(static_cast<WORD>(items_.size()));
    out.Box(box_);
    out.Word(0);
    out.Word(0);
    out.Text(caption_);
    if ((style_ & DS_SETFONT) != 0) {
        out.Word(pointSize_);
        out.Text(faceName_);
    }
    for (const Item& item : items_) {
        // Each DLGITEMTEMPLATE starts on a DWORD; the class, the text, then no creation data.
        out.AlignDword();
        out.Dword(item.style);
        out.Dword(item.exStyle);
        out.Box(item.box);
        out.Word(item.id);
        if (item.atom != 0) {
            out.Word(kOrdinal);
            out.Word(item.atom);
        } else {
            out.Text(item.className);
        }
        out.Text(item.text);
        out.Word(0);
    }
    out.AlignDword();
    const std::vector<WORD>& words = out.Words();
    buffer_.assign(words.size() / 2, 0);
    std::memcpy(buffer_.data(), words.data(), words.size() * sizeof(WORD));
    built_ = true;
}

LPCDLGTEMPLATE CDialogTemplateBuilder::GetTemplate()
{
    if (!built_) {
        Build();
    }
    return reinterpret_cast<LPCDLGTEMPLATE>(buffer_.data());
}

size_t CDialogTemplateBuilder::GetSize()
{
    if (!built_) {
        Build();
    }
    return buffer_.size() * sizeof(DWORD);
}
