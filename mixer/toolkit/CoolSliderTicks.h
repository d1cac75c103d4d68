// The tick rows of the skinned slider: where they lie beside the thumb, where each
// line goes along the row, and in which colour (text or dim text) the position puts
// it, so that the ticks read like a scale.
#pragma once

#include <windows.h>

#include <vector>

struct CoolTickScale {
    int minimum;
    int maximum;
    int position;
};

// One line across a row: its distance from the row's minimum end, its colour role.
struct CoolTickLine {
    int offset;
    int colour;
};

// The rows the style asks for (vertical: left, both or right; horizontal: top, both
// or bottom), each 6 pixels beside the thumb and kept 4 pixels inside the client
// area; a side with no room gets no row. Along the axis a row runs between the
// thumb's centres at the two ends of the channel. Answers the number of rows (0 to 2).
int CoolTickRows(DWORD style, const RECT& client, const RECT& channel, const RECT& thumb,
                 RECT rows[2]);

// The lines of one row of rowLength pixels, minimum end first: the end lines and the
// interior ticks the trackbar reports, each where the thumb's centre is when the slider
// stands at that tick. A vertical slider dims the ticks above its position, a
// horizontal one the ticks from its position on; the end lines keep text where the
// slider stands at them. An empty range (maximum = minimum) has no side to dim: every
// line is in text, the interior ones at the minimum end.
std::vector<CoolTickLine> CoolTickLines(bool vertical, int rowLength, const DWORD* interior,
                                        int interiorCount, const CoolTickScale& scale);
