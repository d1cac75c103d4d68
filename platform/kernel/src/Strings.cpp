/*
 * Converts text between UTF-8 and UTF-16, views a UNICODE_STRING as a u16string_view, and compares
 * names ignoring ASCII case. ToU16 decodes one code point at a time and splits those above U+FFFF
 * into surrogate pairs. ToUtf8 rejoins valid pairs before encoding them. OwnedUnicodeString keeps
 * its text and a UNICODE_STRING describing it together.
 */
#include "platform/kernel/host/Strings.h"


namespace kernel {

namespace {

char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Emits 1 to 4 bytes depending on the range; U+00E9 becomes 0xC3 0xA9, that is 0xC0|3 followed by
// 0x80|0x29.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at utf8[i], advancing i; malformed bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view utf8, size_t& i)
{
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        // A stray continuation byte, or a lead byte of 0xF8 or above, yields U+FFFD after
        // consuming only that byte.
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // The offending byte is not consumed, so it is decoded again as the next lead.
            return 0xFFFD;
        }
        c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

std::u16string_view View(const UNICODE_STRING& s)
{
    if (!s.Buffer) {
        return {};
    }
    // Length is in bytes, so 6 bytes give 3 code units; a null Buffer gives an empty view whatever
    // Length says.
    return std::u16string_view(s.Buffer, s.Length / sizeof(char16_t));
}

std::u16string ToU16(std::string_view utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = DecodeUtf8(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 becomes 0xD83D 0xDE00: 0xF600 shifted right by 10 is 0x3D, and its low 10
            // bits are 0x200.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        const bool highSurrogate = c >= 0xD800 && c < 0xDC00;
        // Only a high surrogate directly followed by a low one is joined; any other surrogate is
        // encoded on its own as three bytes.
        if (highSurrogate && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

OwnedUnicodeString::OwnedUnicodeString(std::u16string text) : text_(std::move(text))
{
    string_.Length = static_cast<USHORT>(text_.size() * sizeof(char16_t));
    string_.MaximumLength = static_cast<USHORT>((text_.size() + 1) * sizeof(char16_t));
    // Buffer points into text_, and MaximumLength counts the zero that std::u16string keeps after
    // its data.
    string_.Buffer = text_.data();
}

}  // namespace kernel
