// The gallery's skinned property sheet: a top-level window of its own, so it is
// shown apart from the gallery window (toolkit-gallery --sheet).
#pragma once

#include <string>

namespace gallery {

// Shows a modeless skinned sheet with three pages of skinned controls in the given
// scheme until it is closed; with a screenshot path, writes the sheet window's
// pixels there instead and returns. The program's exit code.
int RunSheet(int scheme, const std::string& screenshot);

} // namespace gallery
