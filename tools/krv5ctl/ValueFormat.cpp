/*
 * Maps command-line words to setting values and back. Names are tried first, then numbers up to
 * max_ unless the format takes names only. Format prefers a value's name over its number, and
 * Describe builds the list of accepted inputs used in help and errors.
 */
#include "tools/krv5ctl/ValueFormat.h"

#include "tools/krv5ctl/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace krv5ctl {

namespace {

// Small ranges read better as a list than as "0 to 2".
constexpr unsigned long kListedUpTo = 2;
constexpr unsigned long kAnyNumber = 0xFFFFFFFF;

std::string JoinAlternatives(const std::vector<std::string>& choices)
{
    std::string text;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) {
            // Every separator is ", " except the last, which is " or ": {a, b, c} gives "a, b or
            // c", one choice gives just that choice, and none gives an empty string.
            text += i + 1 == choices.size() ? " or " : ", ";
        }
        text += choices[i];
    }
    return text;
}

} // namespace

bool SameName(std::string_view typed, std::string_view name)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // The projections lower both sides, and ranges::equal also requires equal lengths, so a prefix
    // never matches.
    return std::ranges::equal(typed, name, {}, lower, lower);
}

std::optional<unsigned long> ValueFormat::Parse(std::string_view text) const
{
    for (const NamedValue& named : names_) {
        if (SameName(text, named.name)) {
            return named.value;
        }
    }
    unsigned long value = 0;
    if (numbers_ != Numbers::None && ParseNumber(std::string(text), max_, &value)) {
        return value;
    }
    return std::nullopt;
}

std::string ValueFormat::Format(unsigned long value) const
{
    for (const NamedValue& named : names_) {
        if (named.value == value) {
            return std::string(named.name);
        }
    }
    return FormatNumber(value);
}

std::string ValueFormat::Describe() const
{
    std::vector<std::string> choices;
    for (const NamedValue& named : names_) {
        choices.emplace_back(named.name);
    }
    if (numbers_ == Numbers::None) {
        return JoinAlternatives(choices);
    }
    // Examples: kZeroToTwo gives "0, 1 or 2", kLevel gives "0 to 255", and kOutputChannel gives
    // "front, rear, center, lfe, back, master or 0 to 5".
    if (max_ == kAnyNumber) {
        choices.emplace_back("a number");
    } else if (max_ <= kListedUpTo) {
        for (unsigned long value = 0; value <= max_; ++value) {
            choices.push_back(FormatNumber(value));
        }
    } else {
        choices.push_back("0 to " + FormatNumber(max_));
    }
    return JoinAlternatives(choices);
}

std::string ValueFormat::FormatNumber(unsigned long value) const
{
    if (numbers_ == Numbers::Hex) {
        char text[16];
        // Five hex digits with leading zeros, enough for 0x1FFFF: 0x100 prints as "0x00100".
        std::snprintf(text, sizeof text, "0x%05lX", value);
        return text;
    }
    return std::to_string(value);
}

} // namespace krv5ctl
