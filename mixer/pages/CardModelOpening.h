// The program's opening of the card model: the mixer device by name, then the
// channel lines named in the thread's language, by the line map of the host's board
// and start-up 3D-sound value. The program calls it once, after creating the model.
#pragma once

#include "mixer/pages/MixerPageHost.h"

namespace krv5model {
class CKRV5Mixer;
}

namespace krv5pages {

// False when the device "Vantrel Wave" cannot be opened; the names are then untouched.
bool OpenCardModel(krv5model::CKRV5Mixer& model, const IMixerPageHost& host);

} // namespace krv5pages
