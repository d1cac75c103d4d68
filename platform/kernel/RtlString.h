// Counted UTF-16 strings (WCHAR is char16_t on this platform; write u"..." literals).
#pragma once

#include "platform/kernel/NtDef.h"

typedef struct _UNICODE_STRING {
    USHORT Length;        // bytes, without a terminator
    USHORT MaximumLength; // bytes
    PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

// Points the string at a terminated source (null gives an empty string).
VOID RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
// Exact or ASCII-case-insensitive comparison.
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInSensitive);
LONG RtlCompareUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInSensitive);
// Copies as much as fits into destination's buffer.
VOID RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source);

// Frees a string's buffer that the system allocated for the caller (as
// IoRegisterDeviceInterface does) and empties the string.
VOID RtlFreeUnicodeString(PUNICODE_STRING unicodeString);

// A string over a literal, for static initialisation.
#define RTL_CONSTANT_STRING(s) \
    UNICODE_STRING { (USHORT)(sizeof(s) - sizeof((s)[0])), (USHORT)sizeof(s), const_cast<PWSTR>(s) }
