// A DLL built from the protocol headers alone. It tells its caller how it lays out
// the records, so a test can show that a module across a DLL boundary (as KRV5Api
// and AsioKRV5 are to their callers) agrees with the caller's layout.
#include "common/ControlProtocol.h"

extern "C" __declspec(dllexport) uint32_t Krv5DescribeRecords(uint32_t* out, uint32_t count)
{
    const uint32_t layout[] = {
        sizeof(ICEAPI_PARAM),           offsetof(ICEAPI_PARAM, card),  offsetof(ICEAPI_PARAM, set),
        offsetof(ICEAPI_PARAM, index),  offsetof(ICEAPI_PARAM, mode),  offsetof(ICEAPI_PARAM, value),
        sizeof(ICEAPI_CARDLIST),        offsetof(ICEAPI_CARDLIST, cards), ICEAPI_SAMPLE_RATE,
        ICEAPI_ASIO_TRANSFER,
    };
    const uint32_t total = sizeof layout / sizeof layout[0];
    for (uint32_t i = 0; i < count && i < total; ++i) {
        out[i] = layout[i];
    }
    return total;
}
