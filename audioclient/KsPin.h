// One pin of a card's wave filter, opened over the card host with a PCM format:
// its state, its position and the audio it moves.
#pragma once

#include "audioclient/PinFormats.h"
#include "common/KsProtocol.h"
#include "tools/wavefile/WaveFormat.h"
#include "transport/ControlClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audioclient {

using wavefile::WaveFormat;

class KsPin {
public:
    // Failure with the driver's reason in words when it refuses the format.
    static std::unique_ptr<KsPin> Open(const transport::CardAddress& address, const std::string& filterPath,
                                       uint32_t pinId, const WaveFormat& format);

    // The bytes of a KSDATAFORMAT_WAVEFORMATEX, or of its extensible form when the
    // format needs it or came from an extensible file.
    static std::vector<uint8_t> DataFormat(const WaveFormat& format);

    // Milliseconds each synchronous call (state, position) waits for the card host;
    // transport::kNoCallTimeout for ever. A new pin takes $KRV5_CARD_TIMEOUT's.
    void SetCallTimeout(uint32_t milliseconds) { client_->SetCallTimeout(milliseconds); }

    void SetState(kswire::KsState state);
    struct Position {
        uint64_t play;   // bytes the hardware has played or recorded since the pin last ran
        uint64_t write;  // bytes of the client's that reached the hardware buffer (render)
    };
    Position CurrentPosition();
    // Overlapped; `data` must stay valid until the call is done (reads only).
    // onComplete runs on the connection's thread once the call is done.
    std::shared_ptr<transport::PendingCall> Write(const uint8_t* data, uint32_t bytes,
                                                 std::function<void()> onComplete = {});
    std::shared_ptr<transport::PendingCall> Read(uint8_t* data, uint32_t bytes, std::function<void()> onComplete = {});
    // Asks the card host to give up a write or read still waiting; it then completes
    // with STATUS_CANCELLED (or with what it moved, if the card took it first).
    void Cancel(const transport::PendingCall& call);

private:
    explicit KsPin(std::unique_ptr<transport::ControlClient> client) : client_(std::move(client)) {}

    std::unique_ptr<transport::ControlClient> client_;
};

} // namespace audioclient
