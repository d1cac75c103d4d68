#include "mixer/toolkit/CoolSliderTicks.h"

#include "mixer/toolkit/CoolColorScheme.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr int kRowWidth = 6;  // from the thumb to the far side of the row
constexpr int kMargin = 4;    // kept free at the client area's edge

// The row before the thumb (left or top) and the one after it, across the axis.
bool RowBefore(int thumbStart, int clientStart, int* from, int* to)
{
    if (thumbStart - clientStart <= kMargin) {
        return false;
    }
    *from = std::max(thumbStart - kRowWidth, clientStart + kMargin);
    *to = thumbStart - 1;
    return true;
}

bool RowAfter(int thumbEnd, int clientEnd, int* from, int* to)
{
    if (clientEnd - thumbEnd <= kMargin) {
        return false;
    }
    *from = thumbEnd + 1;
    *to = std::min(clientEnd - kMargin, thumbEnd + kRowWidth);
    return true;
}

// Ticks on the left or top side alone, on both sides, or (the default) on the other.
bool WantsBefore(DWORD style) { return (style & (TBS_BOTH | TBS_LEFT)) != 0; }
bool WantsAfter(DWORD style) { return (style & TBS_BOTH) != 0 || (style & TBS_LEFT) == 0; }

} // namespace

int CoolTickRows(DWORD style, const RECT& client, const RECT& channel, const RECT& thumb,
                 RECT rows[2])
{
    const bool vertical = (style & TBS_VERT) != 0;
    const int thumbLength = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
    const int alongFrom = (vertical ? channel.top : channel.left) + thumbLength / 2;
    const int alongTo = (vertical ? channel.bottom : channel.right) - thumbLength / 2;
    const int thumbStart = vertical ? thumb.left : thumb.top;
    const int thumbEnd = vertical ? thumb.right : thumb.bottom;
    const int clientStart = vertical ? client.left : client.top;
    const int clientEnd = vertical ? client.right : client.bottom;

    int count = 0;
    auto add = [&](int from, int to) {
        rows[count++] = vertical ? RECT{from, alongFrom, to, alongTo}
                                 : RECT{alongFrom, from, alongTo, to};
    };
    int from = 0;
    int to = 0;
    if (WantsBefore(style) && RowBefore(thumbStart, clientStart, &from, &to)) {
        add(from, to);
    }
    if (WantsAfter(style) && RowAfter(thumbEnd, clientEnd, &from, &to)) {
        add(from, to);
    }
    return count;
}

std::vector<CoolTickLine> CoolTickLines(bool vertical, int rowLength, const DWORD* interior,
                                        int interiorCount, const CoolTickScale& scale)
{
    constexpr int kText = CCoolColorScheme::kText;
    constexpr int kDim = CCoolColorScheme::kDimText;
    const long long range = static_cast<long long>(scale.maximum) - scale.minimum;
    auto offsetOf = [&](long long tick) {
        return static_cast<int>((tick - scale.minimum) * rowLength / range);
    };

    std::vector<CoolTickLine> lines;
    lines.reserve(static_cast<size_t>(std::max(interiorCount, 0)) + 2);
    if (range == 0) {
        // The slider stands at both ends at once: nothing passed, nothing ahead.
        lines.push_back({0, kText});
        for (int i = 0; i < interiorCount; ++i) {
            lines.push_back({0, kText});
        }
        lines.push_back({rowLength, kText});
        return lines;
    }
    const bool passedMinimum = scale.position > scale.minimum;
    lines.push_back({0, vertical ? (passedMinimum ? kDim : kText) : kText});
    // The colour changes at the first tick at or beyond the position; ticks are
    // reported in ascending order, so every later one is beyond it too.
    bool reached = false;
    for (int i = 0; i < interiorCount; ++i) {
        const long long tick = static_cast<int>(interior[i]);
        reached = reached || tick >= scale.position;
        const int before = vertical ? kDim : kText;
        const int from = vertical ? kText : kDim;
        lines.push_back({offsetOf(tick), reached ? from : before});
    }
    const bool belowMaximum = scale.position < scale.maximum;
    lines.push_back({rowLength, vertical ? kText : (belowMaximum ? kDim : kText)});
    return lines;
}
