/*
 * Reads settings text line by line and turns it into numbers and words. ReadKeyValue and
 * ReadKeyWord find a key through FindKey. FindKey scans lines with ReadSettingsLine from the
 * current file position and then once more from the top, and hands the rest of the matched line to
 * ParseInteger or ForEachToken. ParseInteger and ParseHex share TakeSign, HasHexPrefix and
 * TakeDigits, which add up digits in 32-bit unsigned arithmetic, so large inputs wrap instead of
 * failing.
 */
#include "mixer/model/SettingsText.h"

#include <cstring>

namespace krv5model {

namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any non-digit gives 99, which is at least every base used here, so TakeDigits stops at it.
    return 99;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips blanks and takes a sign; returns true for a minus.
bool TakeSign(std::string_view text, size_t* at)
{
    while (*at < text.size() && IsBlank(text[*at])) {
        ++*at;
    }
    if (*at < text.size() && (text[*at] == '+' || text[*at] == '-')) {
        return text[(*at)++] == '-';
    }
    return false;
}

bool HasHexPrefix(std::string_view text, size_t at)
{
    // A hex digit must follow the 0x. Otherwise "0x" alone falls to the octal branch, which
    // converts just its 0 and gives 0.
    return at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
           DigitValue(text[at + 2]) < 16;
}

// Digits of `base` from `at`; the value wraps modulo 2^32 as the runtime's
// conversions do on the program's platform.
bool TakeDigits(std::string_view text, size_t at, unsigned base, uint32_t* value)
{
    uint32_t result = 0;
    size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const int digit = DigitValue(text[at]);
        if (digit >= static_cast<int>(base)) {
            break;
        }
        // Wraps modulo 2^32: "4294967297" gives 1.
        result = result * base + static_cast<uint32_t>(digit);
    }
    *value = result;
    return digits > 0;
}

bool MatchKey(std::FILE* file, const char* key, size_t keyLength, std::string* rest)
{
    std::string line;
    while (ReadSettingsLine(file, &line)) {
        // A line shorter than the key compares unequal and never matches. On a match the line is
        // at least keyLength long, so the substr that follows cannot throw.
        if (line.compare(0, keyLength, key) == 0) {
            *rest = line.substr(keyLength);
            return true;
        }
    }
    return false;
}

bool FindKey(std::FILE* file, const char* key, std::string* rest)
{
    const size_t keyLength = std::strlen(key);
    if (MatchKey(file, key, keyLength, rest)) {
        return true;
    }
    // Keys may stand in any order: look once more from the top.
    std::rewind(file);
    if (MatchKey(file, key, keyLength, rest)) {
        return true;
    }
    return false;
}

} // namespace

bool ReadSettingsLine(std::FILE* file, std::string* line)
{
    // fgets stores at most 510 characters plus the terminator. A longer line, or the newline of a
    // line of exactly 510 characters, comes back on the next call as a further line.
    char buffer[kSettingsLineChars + 1];
    if (!std::fgets(buffer, sizeof buffer, file)) {
        return false;
    }
    size_t length = std::strlen(buffer);
    // Strips every trailing CR and LF, so CR LF and LF endings read the same.
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) {
        --length;
    }
    line->assign(buffer, length);
    return true;
}

bool ParseInteger(std::string_view text, int32_t* value)
{
    size_t at = 0;
    const bool negative = TakeSign(text, &at);
    uint32_t magnitude = 0;
    bool converted;
    if (HasHexPrefix(text, at)) {
        converted = TakeDigits(text, at + 2, 16, &magnitude);
    } else if (at < text.size() && text[at] == '0') {
        converted = TakeDigits(text, at, 8, &magnitude);
    } else {
        converted = TakeDigits(text, at, 10, &magnitude);
    }
    // Negation is done unsigned: "-5" becomes 0u - 5, which casts back to -5.
    if (converted) {
        *value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    }
    return converted;
}

bool ParseHex(std::string_view text, uint32_t* value)
{
    size_t at = 0;
    const bool negative = TakeSign(text, &at);
    uint32_t magnitude = 0;
    const size_t digitsAt = HasHexPrefix(text, at) ? at + 2 : at;
    if (!TakeDigits(text, digitsAt, 16, &magnitude)) {
        return false;
    }
    *value = negative ? 0u - magnitude : magnitude;
    return true;
}

bool ReadKeyValue(std::FILE* file, const char* key, int32_t* value, bool* converted)
{
    std::string rest;
    if (!FindKey(file, key, &rest)) {
        *converted = false;
        return false;
    }
    *converted = ParseInteger(rest, value);
    return true;
}

bool ReadKeyWord(std::FILE* file, const char* key, std::string* word)
{
    std::string rest;
    if (!FindKey(file, key, &rest)) {
        return false;
    }
    // The callback returns false after the first token, so only the first word is taken. With no
    // word after the key, *word keeps its old value and the result is still true.
    ForEachToken(rest, [word](std::string_view token) {
        word->assign(token);
        return false;
    });
    return true;
}

} // namespace krv5model
