// --verify's link to the simulated card: it feeds the board's ADC the input
// pattern and takes what the board's DAC played, through the card host's socket.
#pragma once

#include "tools/asiohost/DacCheck.h"
#include "tools/asiohost/TestSignals.h"
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <memory>

namespace asiohost {

class CardProbe {
public:
    // The ASIO service drives the first card that started: board 0 of the card host.
    static constexpr uint32_t kBoard = 0;

    // Throws Failure when the card host cannot be reached.
    explicit CardProbe(const transport::CardAddress& address);
    // The board's ADC hears silence again.
    ~CardProbe();
    CardProbe(const CardProbe&) = delete;
    CardProbe& operator=(const CardProbe&) = delete;

    void FeedAdc(const InputPattern& pattern);
    // Drops what the DAC played so far.
    void DropDacOutput();
    // Takes once what the DAC played since and hands it to the check; false when
    // there was nothing. Throws Failure when the board dropped frames.
    bool TakeDacOutput(DacCheck* check);

private:
    std::unique_ptr<transport::ControlClient> board_;
};

} // namespace asiohost
