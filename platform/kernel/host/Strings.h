// Conversions between the kernel's UTF-16 strings and host strings.
#pragma once

#include "platform/kernel/RtlString.h"

#include <string>
#include <string_view>

namespace kernel {

std::u16string_view View(const UNICODE_STRING& s);
std::u16string ToU16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
inline std::string ToUtf8(const UNICODE_STRING& s) { return ToUtf8(View(s)); }

// ASCII-case-insensitive equality, as the object and registry namespaces compare.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

// A UNICODE_STRING that owns its buffer.
class OwnedUnicodeString {
public:
    explicit OwnedUnicodeString(std::u16string text);
    OwnedUnicodeString(const OwnedUnicodeString&) = delete;
    OwnedUnicodeString& operator=(const OwnedUnicodeString&) = delete;

    PUNICODE_STRING Get() { return &string_; }
    std::u16string_view Text() const { return text_; }

private:
    std::u16string text_;
    UNICODE_STRING string_;
};

}  // namespace kernel
