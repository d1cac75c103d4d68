// krv5play record: seconds of audio through the card's capture pin into a WAV file.
#pragma once

#include "tools/krv5play/CommandLine.h"
#include "transport/CardAddress.h"

namespace krv5play {

void Record(const transport::CardAddress& address, unsigned card, const RecordOptions& options);

} // namespace krv5play
