/*
 * Holds the card's record source on the topology filter's mux selector node for the lifetime of a
 * RecordSource. It reads and sets the source through KS property calls. The destructor puts the
 * earlier source back, but only when the constructor changed it. Get and Set share one property
 * built by SelectorProperty, differing only in the GET or SET flag.
 */
#include "tools/krv5play/RecordSource.h"

#include "common/KsProtocol.h"
#include "tools/krv5play/Errors.h"

#include <cstdio>

namespace krv5play {

namespace {

// The topology filter's record selector node and its inputs.
constexpr uint32_t kSelectorNode = 30;
constexpr uint32_t kSourceSpdifIn = 5;
constexpr uint32_t kSourceAnalog = 6;  // the sixth input, selected at start-up

kswire::NodeProperty SelectorProperty(uint32_t flags)
{
    return {{kswire::KSPROPSETID_Audio, kswire::KSPROPERTY_AUDIO_MUX_SOURCE, flags | kswire::KSPROPERTY_TYPE_TOPOLOGY},
            kSelectorNode,
            0};
}

} // namespace

RecordSource::RecordSource(const transport::CardAddress& address, const std::string& topologyPath, bool fromSpdif)
{
    std::string error;
    topology_ = transport::ControlClient::Open(address, topologyPath, &error);
    if (!topology_) {
        throw Failure(error);
    }
    previous_ = Get();
    // Analog recording keeps the current source unless it is the S/PDIF input, which is swapped
    // for kSourceAnalog. So a previous 5 with fromSpdif false gives 6, and a previous 2 stays 2.
    const uint32_t wanted = fromSpdif ? kSourceSpdifIn : (previous_ == kSourceSpdifIn ? kSourceAnalog : previous_);
    if (wanted != previous_) {
        Set(wanted);
        changed_ = true;
    }
}

RecordSource::~RecordSource()
{
    if (!changed_) {
        return;
    }
    // A destructor must not throw, so a failed restore is only reported on stderr.
    try {
        Set(previous_);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "krv5play: could not restore the record source: %s\n", failure.what());
    }
}

uint32_t RecordSource::Get()
{
    const kswire::NodeProperty property = SelectorProperty(kswire::KSPROPERTY_TYPE_GET);
    uint32_t value = 0;
    // The reply is a single uint32_t source index. A refused call throws rather than returning the
    // zero it starts at.
    const transport::IoStatus status =
        topology_->Call(kswire::IOCTL_KS_PROPERTY, &property, sizeof property, &value, sizeof value);
    if (!status.Succeeded()) {
        throw Failure("cannot read the record source (" + transport::FormatStatus(status.status) + ")");
    }
    return value;
}

void RecordSource::Set(uint32_t source)
{
    const kswire::NodeProperty property = SelectorProperty(kswire::KSPROPERTY_TYPE_SET);
    uint32_t value = source;
    const transport::IoStatus status =
        topology_->Call(kswire::IOCTL_KS_PROPERTY, &property, sizeof property, &value, sizeof value);
    if (!status.Succeeded()) {
        throw Failure("cannot select record source " + std::to_string(source) + " (" +
                      transport::FormatStatus(status.status) + ")");
    }
}

} // namespace krv5play
