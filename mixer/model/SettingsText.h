// The text pieces of ".ams" settings files: lines of at most 510 characters with
// either line end, tokens split at blanks and tabs, numbers converted as the C
// library's "%i" and "%X" would, and the key search the card section uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace krv5model {

// Longest line the readers take at once; a longer one is read as several lines.
inline constexpr size_t kSettingsLineChars = 510;

// The next line without its line end (CR LF or LF); false at the end of the file.
bool ReadSettingsLine(std::FILE* file, std::string* line);

// "%i": optional blanks and sign, then decimal, 0x hexadecimal or 0 octal digits.
// The value wraps to 32 bits. False when no digit was converted.
bool ParseInteger(std::string_view text, int32_t* value);
// "%X": optional blanks, sign and 0x, then hexadecimal digits in either case.
bool ParseHex(std::string_view text, uint32_t* value);

// Splits at blanks and tabs; calls `each` with every non-empty token until it
// returns false.
template <typename Each>
void ForEachToken(std::string_view line, Each each)
{
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            return;
        }
        const size_t end = line.find_first_of(" \t", start);
        const size_t stop = end == std::string_view::npos ? line.size() : end;
        if (!each(line.substr(start, stop - start))) {
            return;
        }
        at = stop;
    }
}

// Finds the first line beginning with `key`, from the current position to the end
// and then once more from the start, and converts what follows the key. The file
// is left just after the matched line, or at its end when no line matched.
// *converted tells whether a number followed the key; *value is set only then.
bool ReadKeyValue(std::FILE* file, const char* key, int32_t* value, bool* converted);
// The same, taking the word after the key.
bool ReadKeyWord(std::FILE* file, const char* key, std::string* word);

} // namespace krv5model
