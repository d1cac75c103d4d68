// The three converters that hang off the GPIO lines, with the serial link two of
// them share, fed with every change of the line levels.
#pragma once

#include "sim/envy24ht/Ac97Codec.h"
#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/DacAdcCodec.h"
#include "sim/envy24ht/MalformedLog.h"
#include "sim/envy24ht/SerialLink.h"
#include "sim/envy24ht/SpdifReceiver.h"

#include <cstdint>

namespace sim {

class Converters {
public:
    explicit Converters(uint32_t initialLevels);
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    // The levels before and after one bus access (or one change of the inputs).
    void OnLevels(uint32_t before, uint32_t after);

    const DacAdcCodecState& CodecState() const { return codec_.State(); }
    const SpdifReceiverState& ReceiverState() const { return receiver_.State(); }
    const Ac97CodecState& Ac97State() const { return ac97_.State(); }
    const MalformedLog& Malformed() const { return log_; }

private:
    MalformedLog log_;
    DacAdcCodec codec_;
    SpdifReceiver receiver_;
    SerialLink link_;
    Ac97Codec ac97_;
};

}  // namespace sim
