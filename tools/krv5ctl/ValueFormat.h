// How a setting's value is written on the command line and shown back: numbers up
// to a limit, names for some values, or names only.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace krv5ctl {

// Names on the command line match in any case: "SPDIF" is "spdif".
bool SameName(std::string_view typed, std::string_view name);

struct NamedValue {
    std::string_view name;
    unsigned long value;
};

class ValueFormat {
public:
    enum class Numbers { None, Decimal, Hex };

    constexpr ValueFormat(std::span<const NamedValue> names, Numbers numbers, unsigned long max)
        : names_(names), numbers_(numbers), max_(max)
    {
    }

    // The value the text stands for, or nothing when it is not one of the values.
    std::optional<unsigned long> Parse(std::string_view text) const;
    // A value's name when it has one, else the number.
    std::string Format(unsigned long value) const;
    // What may be written, for help and errors: "internal, spdif, 0 or 1".
    std::string Describe() const;

private:
    std::string FormatNumber(unsigned long value) const;

    std::span<const NamedValue> names_;
    Numbers numbers_;
    unsigned long max_;
};

} // namespace krv5ctl
