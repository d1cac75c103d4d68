// The card's record source, chosen on its topology filter's selector for the
// length of a recording and given back afterwards.
#pragma once

#include "transport/ControlClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace krv5play {

class RecordSource {
public:
    // Selects the S/PDIF input, or (fromSpdif false) the analog input when the
    // S/PDIF input is selected now. Failure when the selector cannot be reached.
    RecordSource(const transport::CardAddress& address, const std::string& topologyPath, bool fromSpdif);
    // Puts back the source that was selected before.
    ~RecordSource();
    RecordSource(const RecordSource&) = delete;
    RecordSource& operator=(const RecordSource&) = delete;

private:
    uint32_t Get();
    void Set(uint32_t source);

    std::unique_ptr<transport::ControlClient> topology_;
    uint32_t previous_ = 0;
    bool changed_ = false;
};

} // namespace krv5play
