// The mixer-bound pages on a running card host (toolkit-gallery --pages): the
// playback page of the card's board, Sources, Record and Digital in a plain skinned
// sheet.
#pragma once

#include <string>

namespace gallery {

// board: "7.1" or "5.1" to insist on that board (the screenshots are named by it),
// empty for whichever the card is. With a screenshot path, writes one picture per
// page (FILE-playback.png, FILE-sources.png, FILE-record.png, FILE-digital.png) and
// returns; else shows the sheet until it is closed. The program's exit code.
int RunPages(int scheme, const std::string& board, const std::string& screenshot);

} // namespace gallery
