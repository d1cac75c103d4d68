// An observer that counts the calls it gets, per control id.
#pragma once

#include "mixer/model/MixerObserver.h"

#include <map>

namespace krv5model::test {

class CountingObserver final : public IMixerObserver {
public:
    void OnControlChange(uint32_t controlId, uint32_t) override { ++calls[controlId]; }
    int Calls(uint32_t controlId) const
    {
        const auto found = calls.find(controlId);
        return found == calls.end() ? 0 : found->second;
    }

    std::map<uint32_t, int> calls;
};

} // namespace krv5model::test
