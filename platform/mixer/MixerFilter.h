// What the mixer backend needs of a card: its topology filter (the description,
// property requests and node-change events), the card's 3D-sound switch and the
// store of its software mixer's values.
// Implemented over the card host's transport, and in process over a started
// card for the host tests.
#pragma once

#include "common/KsProtocol.h"
#include "platform/mixer/SoftwareMixer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krv5mixer {

inline constexpr uint32_t kDataFlowIn = 1;   // KSPIN_DATAFLOW_IN
inline constexpr uint32_t kDataFlowOut = 2;  // KSPIN_DATAFLOW_OUT

struct FilterPin {
    uint32_t dataFlow = 0;
    kswire::Guid category = kswire::kNullGuid;
    kswire::Guid name = kswire::kNullGuid;  // null when the filter gave a text instead
    std::string nameText;
};

struct FilterNode {
    kswire::Guid type = kswire::kNullGuid;
    kswire::Guid name = kswire::kNullGuid;
};

struct FilterDescription {
    std::vector<FilterPin> pins;
    std::vector<FilterNode> nodes;
    std::vector<kswire::TopologyConnection> connections;
};

// One property request of a batch: as Property takes it, with its NTSTATUS.
struct PropertyCall {
    const void* request = nullptr;
    uint32_t requestSize = 0;
    void* value = nullptr;
    uint32_t valueSize = 0;  // in: the buffer's size; out: the bytes produced
    int32_t status = 0;
};

// Called with the id of a node whose value changed, on whatever thread the filter
// reports it; must not block.
using NodeChangeSink = std::function<void(uint32_t node)>;

class IMixerFilter {
public:
    virtual ~IMixerFilter() = default;

    virtual bool Describe(FilterDescription* description, std::string* error) = 0;
    // One IOCTL_KS_PROPERTY: the request record with its instance data, the value
    // buffer (*valueSize in: its size; out: the bytes produced). Returns the NTSTATUS.
    virtual int32_t Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize) = 0;
    // Several requests, each answered as Property answers it, in order. A filter far
    // away sends them together, so that a batch costs one wait for the answers.
    virtual void Properties(std::vector<PropertyCall>& calls)
    {
        for (PropertyCall& call : calls) {
            call.status = Property(call.request, call.requestSize, call.value, &call.valueSize);
        }
    }
    // Node changes go to the sink from now until the filter is destroyed.
    virtual bool Listen(NodeChangeSink sink, std::string* error) = 0;
    // Whether the card runs with 3D sound (its setting as the card reports it).
    virtual bool ReadThreeDSound(bool* on, std::string* error) = 0;
    // Where the card's software-mixer values live; by default in this process.
    virtual std::unique_ptr<ISoftwareMixer> OpenSoftwareMixer(std::string* /*error*/)
    {
        return std::make_unique<LocalSoftwareMixer>();
    }
};

// The cards whose mixers the backend offers, in the card host's order.
class IMixerCards {
public:
    virtual ~IMixerCards() = default;
    virtual bool Count(size_t* count, std::string* error) = 0;
    virtual std::unique_ptr<IMixerFilter> Open(size_t index, std::string* error) = 0;
};

} // namespace krv5mixer
