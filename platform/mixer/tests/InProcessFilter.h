// The mixer backend's view of a card started in this process: its topology
// subdevice through the port class system's property dispatch and events, and the
// control device through the I/O manager. What the card host does for a remote
// client, without the socket.
#pragma once

#include "platform/mixer/MixerFilter.h"

#include "platform/kernel/Wdm.h"

#include <memory>

namespace krv5mixertest {

class InProcessFilter final : public krv5mixer::IMixerFilter {
public:
    // deviceObject: the card's functional device; cardIndex: its place in the
    // control device's card list. Without pinNames the description carries no pin
    // names, as a filter answers remote clients while no texts are registered for them.
    InProcessFilter(PDEVICE_OBJECT deviceObject, size_t cardIndex, bool pinNames = true);
    ~InProcessFilter() override;

    bool Describe(krv5mixer::FilterDescription* description, std::string* error) override;
    int32_t Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize) override;
    bool Listen(krv5mixer::NodeChangeSink sink, std::string* error) override;
    bool ReadThreeDSound(bool* on, std::string* error) override;

private:
    PDEVICE_OBJECT deviceObject_;
    size_t cardIndex_;
    bool pinNames_;
    ULONG subscription_ = 0;
};

} // namespace krv5mixertest
