// The gallery's colour-set dialog and its organizer: modal windows of their own,
// opened from a skinned window in the gallery's scheme as the mixer's sheet opens
// them (toolkit-gallery --colour-dialog, --colour-sets).
#pragma once

#include <string>

namespace gallery {

enum class ColourWindow { Dialog, Organizer };

// Shows the window until it is closed; with a screenshot path, writes its pixels
// there instead and closes it. A screenshot shows a few sample sets of its own, so
// that it looks the same on every machine; otherwise the user's sets are shown.
// The program's exit code.
int RunColourWindow(ColourWindow which, int scheme, const std::string& screenshot);

} // namespace gallery
