// What the mixer model calls back: every mixer-bound control's link registers one
// of these for its control. The model keeps plain pointers and never owns them.
#pragma once

#include <cstdint>

namespace krv5model {

class IMixerObserver {
public:
    // refreshInfo 0: the device reported a change, or a meter tick; 1: the model set
    // the value from a settings file, so the control's description is read again too.
    virtual void OnControlChange(uint32_t controlId, uint32_t refreshInfo) = 0;

protected:
    ~IMixerObserver() = default;
};

} // namespace krv5model
