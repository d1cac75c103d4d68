// The card's 3D-sound switch as the control device reports it: the setting the
// mixer program also reads at start-up to pick its line map, so that the lines
// offered here and the program's map agree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace krv5mixer {

// One buffered call of the control device: returns the NTSTATUS, *returned the
// reply's length.
using ControlDeviceCall = std::function<int32_t(uint32_t code, const void* input, uint32_t inputLength,
                                                void* output, uint32_t outputLength, uint32_t* returned)>;

// The card at cardIndex of the control device's card list.
bool QueryThreeDSound(const ControlDeviceCall& call, size_t cardIndex, bool* on, std::string* error);

} // namespace krv5mixer
