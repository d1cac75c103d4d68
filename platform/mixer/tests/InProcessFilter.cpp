/*
 * Serves the mixer filter interface from a card started in the same process. Descriptions,
 * property requests and node events go straight to the card's Topology subdevice through the
 * port-class host. The 3D-sound setting is read from the control device, opened through the kernel
 * I/O host, using the same query the transport path uses.
 */
#include "platform/mixer/tests/InProcessFilter.h"

#include "platform/mixer/ThreeDSoundQuery.h"

#include "platform/kernel/host/IoManager.h"
#include "platform/portcls/host/PortClsKs.h"

#include <cstring>

namespace krv5mixertest {

namespace {

constexpr std::u16string_view kSubdevice = u"Topology";

kswire::Guid WireGuid(const GUID& guid)
{
    // The memcpy relies on GUID and the wire identifier having the same size; the assert stops the
    // build if they differ.
    static_assert(sizeof(GUID) == sizeof(kswire::Guid));
    kswire::Guid wire;
    std::memcpy(&wire, &guid, sizeof wire);
    return wire;
}

} // namespace

InProcessFilter::InProcessFilter(PDEVICE_OBJECT deviceObject, size_t cardIndex, bool pinNames)
    : deviceObject_(deviceObject), cardIndex_(cardIndex), pinNames_(pinNames)
{
}

InProcessFilter::~InProcessFilter()
{
    // A zero subscription means Listen was never called or failed, so there is nothing to release.
    if (subscription_ != 0) {
        portcls::UnsubscribeEvents(deviceObject_, kSubdevice, subscription_);
    }
}

bool InProcessFilter::Describe(krv5mixer::FilterDescription* description, std::string* error)
{
    portcls::FilterTopology topology;
    if (!portcls::DescribeSubdevice(deviceObject_, kSubdevice, &topology)) {
        *error = "the card has no topology subdevice";
        return false;
    }
    *description = {};
    for (const portcls::PinInfo& pin : topology.pins) {
        // Pin names are copied only when the filter was built with pinNames; otherwise each pin
        // gets the null name, and the fourth field is left empty.
        description->pins.push_back({static_cast<uint32_t>(pin.dataFlow), WireGuid(pin.category),
                                     pinNames_ ? WireGuid(pin.name) : kswire::kNullGuid, {}});
    }
    for (const portcls::NodeInfo& node : topology.nodes) {
        description->nodes.push_back({WireGuid(node.type), WireGuid(node.name)});
    }
    for (const PCCONNECTION_DESCRIPTOR& c : topology.connections) {
        description->connections.push_back({c.FromNode, c.FromNodePin, c.ToNode, c.ToNodePin});
    }
    return true;
}

int32_t InProcessFilter::Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize)
{
    // The size is passed through ULONG for the port-class call; the answer length comes back
    // through it and is copied to *valueSize even when the call fails.
    ULONG size = *valueSize;
    const NTSTATUS status =
        portcls::SendPropertyRequest(deviceObject_, kSubdevice, request, requestSize, value, &size);
    *valueSize = size;
    return status;
}

bool InProcessFilter::Listen(krv5mixer::NodeChangeSink sink, std::string* error)
{
    subscription_ = portcls::SubscribeEvents(deviceObject_, kSubdevice, [sink](const portcls::PortEvent& event) {
        // Only node events reach the sink; other port events are dropped.
        if (event.nodeEvent) {
            sink(event.nodeId);
        }
    });
    if (subscription_ == 0) {
        *error = "the topology subdevice raises no events";
        return false;
    }
    return true;
}

bool InProcessFilter::ReadThreeDSound(bool* on, std::string* error)
{
    PFILE_OBJECT file = nullptr;
    if (!NT_SUCCESS(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file))) {
        *error = "cannot open the control device";
        return false;
    }
    const krv5mixer::ControlDeviceCall call = [file](uint32_t code, const void* input, uint32_t inputLength,
                                                     void* output, uint32_t outputLength, uint32_t* returned) {
        const kernel::IoResult result = kernel::DeviceIoControl(file, code, input, inputLength, output, outputLength);
        *returned = static_cast<uint32_t>(result.information);
        return static_cast<int32_t>(result.status);
    };
    const bool read = krv5mixer::QueryThreeDSound(call, cardIndex_, on, error);
    // The device is closed whether or not the query succeeded.
    kernel::CloseDevice(file);
    return read;
}

} // namespace krv5mixertest
