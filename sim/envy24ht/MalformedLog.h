// The garbled transfers that the converter decoders found, counted and described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class MalformedLog {
public:
    // Lines kept; later transfers are still counted. Keeps a runaway driver from
    // growing the board without bound.
    static constexpr size_t kMaxLines = 10000;

    void Add(std::string_view device, std::string_view why);

    uint32_t Count() const { return count_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    uint32_t count_ = 0;
    std::vector<std::string> lines_;
};

// "0x" and digits hex digits, for log lines.
std::string Hex(uint64_t value, int digits);

// Appends a reason to a list of reasons ("; " between them).
void AddReason(std::string& reasons, std::string_view reason);

}  // namespace sim
