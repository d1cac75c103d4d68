/*
 * Implements the Rtl counted-string calls over UNICODE_STRING, where Length and MaximumLength
 * count bytes, not characters. Comparison reads both strings through kernel::View and folds case
 * only for ASCII letters. Copying truncates to the destination's capacity, and freeing returns the
 * buffer to the pool and zeroes the descriptor.
 */
#include "platform/kernel/RtlString.h"

#include "platform/kernel/Pool.h"
#include "platform/kernel/host/Strings.h"

#include <algorithm>

namespace {

// Only a–z fold; every other code unit, including non-ASCII letters, compares unchanged.
WCHAR FoldCase(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

}  // namespace

VOID RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    const size_t length = source ? std::char_traits<char16_t>::length(source) : 0;
    destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
    // MaximumLength counts the terminator, so u"ab" gives Length 4 and MaximumLength 6; a null
    // source leaves all three fields zero or null.
    destination->MaximumLength = source ? static_cast<USHORT>((length + 1) * sizeof(WCHAR)) : 0;
    destination->Buffer = const_cast<PWSTR>(source);
}

LONG RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInSensitive)
{
    const std::u16string_view left = kernel::View(*a);
    const std::u16string_view right = kernel::View(*b);
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        const WCHAR l = caseInSensitive ? FoldCase(left[i]) : left[i];
        const WCHAR r = caseInSensitive ? FoldCase(right[i]) : right[i];
        if (l != r) {
            // The sign comes from the first differing code unit after folding: case-insensitive
            // "a" against "B" compares 'A' with 'B' and returns -1.
            return static_cast<LONG>(l) - static_cast<LONG>(r);
        }
    }
    return static_cast<LONG>(left.size()) - static_cast<LONG>(right.size());
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInSensitive)
{
    // Unequal byte lengths settle the answer without a character compare.
    return a->Length == b->Length && RtlCompareUnicodeString(a, b, caseInSensitive) == 0;
}

VOID RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    if (!source) {
        destination->Length = 0;
        return;
    }
    const USHORT bytes = std::min(source->Length, destination->MaximumLength);
    RtlCopyMemory(destination->Buffer, source->Buffer, bytes);
    destination->Length = bytes;
    // The terminator is written only when a whole WCHAR fits after the copied bytes; otherwise the
    // copy is left unterminated.
    if (bytes + sizeof(WCHAR) <= destination->MaximumLength) {
        destination->Buffer[bytes / sizeof(WCHAR)] = 0;
    }
}

VOID RtlFreeUnicodeString(PUNICODE_STRING unicodeString)
{
    if (!unicodeString) {
        return;
    }
    if (unicodeString->Buffer) {
        ExFreePool(unicodeString->Buffer);
    }
    unicodeString->Buffer = nullptr;
    unicodeString->Length = 0;
    unicodeString->MaximumLength = 0;
}
