// One pin of a card's wave filter, opened over the card host with a PCM format:
// its state, its position and the audio it moves.
#pragma once

#include "common/KsProtocol.h"
#include "tools/wavefile/WaveFormat.h"
#include "transport/ControlClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace krv5play {

using wavefile::WaveFormat;

inline constexpr uint32_t kRenderPin = 0;
inline constexpr uint32_t kCapturePin = 2;

class KsPin {
public:
    // Failure with the driver's reason in words when it refuses the format.
    static std::unique_ptr<KsPin> Open(const transport::CardAddress& address, const std::string& filterPath,
                                       uint32_t pinId, const WaveFormat& format);

    // The bytes of a KSDATAFORMAT_WAVEFORMATEX, or of its extensible form when the
    // format needs it or came from an extensible file.
    static std::vector<uint8_t> DataFormat(const WaveFormat& format);

    void SetState(kswire::KsState state);
    struct Position {
        uint64_t play;   // bytes the hardware has played or recorded since the pin last ran
        uint64_t write;  // bytes of the client's that reached the hardware buffer (render)
    };
    Position CurrentPosition();
    // Overlapped; `data` must stay valid until the call is done (reads only).
    std::shared_ptr<transport::PendingCall> Write(const uint8_t* data, uint32_t bytes);
    std::shared_ptr<transport::PendingCall> Read(uint8_t* data, uint32_t bytes);

private:
    explicit KsPin(std::unique_ptr<transport::ControlClient> client) : client_(std::move(client)) {}

    std::unique_ptr<transport::ControlClient> client_;
};

} // namespace krv5play
