// The simulated boards' outside world for clients: takes what the DAC and S/PDIF
// outputs played and sets what the ADC and S/PDIF inputs hear. Output taken from a
// board beyond what one reply carries waits here for the next take, so no frame is
// lost between takes.
#pragma once

#include "sim/envy24ht/Envy24htBoard.h"
#include "transport/BoardAudio.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace cardhost {

class BoardAudioService {
public:
    // The board of a card index, or null when there is no such card.
    using BoardLookup = std::function<sim::Envy24htBoard*(uint32_t cardIndex)>;

    explicit BoardAudioService(BoardLookup boards) : boards_(std::move(boards)) {}

    // One BoardAudio request; the reply payload goes to `reply`. STATUS_INVALID_PARAMETER
    // for a card that does not exist, an unknown operation or a malformed payload.
    int32_t Handle(uint32_t cardIndex, uint32_t op, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply);

    static sim::SignalSource ToSource(const transport::InputSignal& signal);

private:
    struct Backlog {
        std::vector<uint32_t> samples;  // interleaved, not yet handed out
        uint64_t droppedFrames = 0;
    };
    struct CardBacklogs {
        Backlog dac;
        Backlog spdif;
    };

    int32_t Take(sim::Envy24htBoard& board, uint32_t cardIndex, bool dac, const std::vector<uint8_t>& payload,
                 std::vector<uint8_t>* reply);
    int32_t SetInput(sim::Envy24htBoard& board, bool adc, const std::vector<uint8_t>& payload);

    BoardLookup boards_;
    std::mutex mutex_;
    std::map<uint32_t, CardBacklogs> backlogs_;  // by card index
};

} // namespace cardhost
