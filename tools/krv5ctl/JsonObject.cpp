/*
 * Builds JSON text by joining strings. JsonQuote escapes one string, JsonArray joins items that
 * are already encoded, and JsonObject appends "key":value members to a single string that Text
 * wraps in braces. Members keep the order of the Add calls, and duplicate keys are written as
 * given.
 */
#include "tools/krv5ctl/JsonObject.h"

#include <cstdio>

namespace krv5ctl {

std::string JsonQuote(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string JsonArray(const std::vector<std::string>& items)
{
    std::string array = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        array += (i > 0 ? "," : "") + items[i];
    }
    return array + "]";
}

JsonObject& JsonObject::AddNumber(std::string_view key, long long value)
{
    return AddRaw(key, std::to_string(value));
}

JsonObject& JsonObject::AddString(std::string_view key, std::string_view value)
{
    return AddRaw(key, JsonQuote(value));
}

JsonObject& JsonObject::AddNumbers(std::string_view key, const std::vector<long long>& values)
{
    std::vector<std::string> items;
    for (const long long value : values) {
        items.push_back(std::to_string(value));
    }
    return AddRaw(key, JsonArray(items));
}

JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json)
{
    // A comma goes before every member except the first, so an object with no members is {}.
    if (!members_.empty()) {
        members_ += ',';
    }
    members_ += JsonQuote(key);
    members_ += ':';
    members_ += json;
    return *this;
}

} // namespace krv5ctl
