// The property requests the backend sends to topology nodes: volume level, mute
// and selector source, and a volume node's range (BASICSUPPORT).
#pragma once

#include "platform/mixer/MixerFilter.h"
#include "platform/mixer/VolumeScale.h"

#include <cstdint>

namespace krv5mixer {

inline constexpr int32_t kStatusSuccess = 0;
inline constexpr int32_t kStatusUnsuccessful = static_cast<int32_t>(0xC0000001);

inline bool Succeeded(int32_t status)
{
    return status >= 0;
}

// Volume level (16.16 dB) or mute flag of one channel of a node.
int32_t GetChannelValue(IMixerFilter& filter, uint32_t propertyId, uint32_t node, int32_t channel,
                        int32_t* value);
int32_t SetChannelValue(IMixerFilter& filter, uint32_t propertyId, uint32_t node, int32_t channel,
                        int32_t value);

int32_t GetMuxSource(IMixerFilter& filter, uint32_t node, uint32_t* input);
int32_t SetMuxSource(IMixerFilter& filter, uint32_t node, uint32_t input);

// A volume node's stepped range. STATUS_UNSUCCESSFUL when the answer holds none.
int32_t GetVolumeRange(IMixerFilter& filter, uint32_t node, DbRange* range);

// The requests GetChannelValue and GetVolumeRange send, and the answer sizes they
// ask for: for asking many at once.
kswire::ChannelProperty ChannelValueRequest(uint32_t propertyId, uint32_t node, int32_t channel);
kswire::ChannelProperty VolumeRangeRequest(uint32_t node);
inline constexpr uint32_t kChannelValueBytes = 4;
inline constexpr uint32_t kVolumeRangeBytes = 72;

} // namespace krv5mixer
