// Every card setting krv5ctl reads and writes, each bound to its KRV5Api member.
#pragma once

#include "tools/krv5ctl/ValueFormat.h"

#include <span>
#include <string_view>
#include <vector>

class CSndHw;

namespace krv5ctl {

// Which output channel side out-volume addresses (CHANNEL and MODE); unused by
// the other settings.
struct ChannelSide {
    unsigned long channel = 0;
    unsigned long mode = 0;
};

using Values = std::vector<unsigned long>;

struct Setting {
    std::string_view name;
    std::string_view about;
    const ValueFormat* format;
    // False when the driver did not answer.
    bool (*get)(CSndHw& card, const ChannelSide& side, Values* values);
    // False when the driver refused the value; null for a read-only setting.
    bool (*set)(CSndHw& card, const ChannelSide& side, unsigned long value);
    enum class Shape { Single, Addressed, List } shape;  // Addressed: CHANNEL and MODE come first
    std::string_view whyRefused;  // what makes the driver refuse a value, if anything
};

std::span<const Setting> AllSettings();
// Null for a name that is no setting.
const Setting* FindSetting(std::string_view name);

// out-volume's CHANNEL (front ... master, 0 to 5) and MODE for get and for set.
extern const ValueFormat kOutputChannel;
extern const ValueFormat kGetSide;
extern const ValueFormat kSetSide;

} // namespace krv5ctl
