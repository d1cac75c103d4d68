// One open handle of the control device, for the driver's synchronous requests.
#pragma once

#include <cstdint>

namespace asiokrv5 {

class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    // One request. The reply's bytes reach `output` also when the request fails;
    // the status is not reported because the ASIO group answers with reply words.
    // ICEAPI_ASIO_TRANSFER passes the transfer region as `input`.
    virtual void Call(uint32_t code, void* input, uint32_t inputLength, void* output,
                      uint32_t outputLength) = 0;
};

} // namespace asiokrv5
