// The driver object's client of the control device: the handle, the channel
// tables of the card, and the two shapes of request the ASIO group uses (a getter
// that returns the reply, a setter that sends a value and returns the reply word).
#pragma once

#include "asio/AsioSystem.h"

#include <cstdint>
#include <memory>

namespace asiokrv5 {

struct ChannelRecord {
    long channel = 0;
    long group = 0;
    char name[80] = {};
};

inline constexpr long kMaxInputChannels = 2;
inline constexpr long kMaxOutputChannels = 8;

class AsioIO {
public:
    explicit AsioIO(AsioSystem& system);

    // Opens m_DevicePath; error id 3 when it cannot.
    bool Open();
    // Asks the kernel service for this client; error id 5 when it refuses.
    bool Acquire();
    // Reads the board id and builds the channel tables.
    void Setup();
    // Gives the service back and closes the handle; harmless when not open.
    void Close();
    bool IsOpen() const { return m_Device != nullptr; }

    // A request with a 20-byte record and a 4-byte reply, preset to 0; the reply
    // is returned whatever the request's status.
    uint32_t Get(uint32_t code);
    uint32_t Set(uint32_t code, uint32_t value);
    // ICEAPI_ASIO_TRANSFER of the region of a block of n samples.
    void Transfer(void* region, uint32_t n);

    void SetDevicePath(const char* path);

    std::unique_ptr<DeviceLink> m_Device;
    void* m_Heap;
    unsigned m_ErrorId = 0;
    char m_DevicePath[260] = {};
    long m_NumInputChannels = kMaxInputChannels;
    long m_NumOutputChannels = 0;
    ChannelRecord m_InputChannels[kMaxInputChannels];
    ChannelRecord m_OutputChannels[kMaxOutputChannels];
    uint32_t m_MaxBufSize = 0;

private:
    void BuildChannels(uint32_t boardId);

    AsioSystem& m_System;
};

} // namespace asiokrv5
