// What the card host's sessions call to reach a device: the kernel layer's I/O
// manager in krv5-card, a scripted stand-in in tests.
#pragma once

#include "common/KsProtocol.h"
#include "transport/Frame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardhost {

inline constexpr int32_t kStatusNotSupported = static_cast<int32_t>(0xC00000BB);

struct IoOutcome {
    int32_t status = 0;
    uint32_t information = 0;
};

// One device-control request as it arrived from a client.
using IoRequest = transport::ControlRequest;

// Called exactly once per request, on any thread, possibly before Control returns.
// `reply` holds the bytes for the client: the output (information bytes of it) for
// buffered requests, the output the driver produced for kernel-streaming requests
// (with the driver's own information), the whole region for method neither.
using IoDone = std::function<void(const IoOutcome& outcome, const std::vector<uint8_t>& reply)>;

class DeviceBackend {
public:
    using Handle = uint64_t;

    virtual ~DeviceBackend() = default;

    // Opens a device by its user path; *handle is valid when the status succeeds.
    virtual int32_t Open(const std::string& path, Handle* handle) = 0;
    // Cancels what the handle still has in the driver, waits until all of it has
    // completed, then closes it.
    virtual void Close(Handle handle) = 0;
    virtual void Control(Handle handle, IoRequest request, IoDone done) = 0;
    // Cancels the handle's requests still in the driver.
    virtual void Cancel(Handle handle) = 0;
    // The simulated board's own account (registers, converters, DMA), as text.
    virtual int32_t DescribeBoard(uint32_t cardIndex, std::string* text) = 0;

    // Opens `name` relative to an open handle, as a pin is created on its filter
    // (UTF-16 units; binary may follow the leading text). Closing the new handle
    // is up to the caller, before the related one.
    virtual int32_t OpenRelative(Handle /*related*/, const std::u16string& /*name*/, Handle* /*handle*/)
    {
        return kStatusNotSupported;
    }
    // User paths of the enabled device interfaces of a category.
    virtual int32_t ListInterfaces(const kswire::Guid& /*category*/, std::vector<std::string>* /*paths*/)
    {
        return kStatusNotSupported;
    }
    // The board's outside world: `op` a transport::BoardAudioOp with its payload.
    virtual int32_t BoardAudio(uint32_t /*cardIndex*/, uint32_t /*op*/, const std::vector<uint8_t>& /*payload*/,
                               std::vector<uint8_t>* /*reply*/)
    {
        return kStatusNotSupported;
    }
};

} // namespace cardhost
