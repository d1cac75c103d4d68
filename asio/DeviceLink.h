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
    // A request of the ASIO group whose reply word nobody reads. It reaches the
    // driver before any request made after it on this link; a link may send it
    // without waiting for the reply (each wait is a round trip over the card host).
    virtual void Post(uint32_t code, void* input, uint32_t inputLength)
    {
        uint32_t reply = 0;
        Call(code, input, inputLength, &reply, sizeof reply);
    }
};

} // namespace asiokrv5
