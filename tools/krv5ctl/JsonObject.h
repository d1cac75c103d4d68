// A flat JSON object written member by member, for --json output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv5ctl {

std::string JsonQuote(std::string_view text);
// "[a,b,...]" from members that are already JSON.
std::string JsonArray(const std::vector<std::string>& items);

class JsonObject {
public:
    JsonObject& AddNumber(std::string_view key, long long value);
    JsonObject& AddString(std::string_view key, std::string_view value);
    JsonObject& AddNumbers(std::string_view key, const std::vector<long long>& values);
    JsonObject& AddRaw(std::string_view key, std::string_view json);
    std::string Text() const { return "{" + members_ + "}"; }

private:
    std::string members_;
};

} // namespace krv5ctl
