// What a simulated board holds, for people (krv5ctl board) and scripts (--json):
// both register blocks, each converter's registers as its decoder rebuilt them,
// the malformed-transfer count and the DMA engines' registers.
#pragma once

#include "sim/envy24ht/Envy24htBoard.h"

#include <string>

namespace cardhost {

enum class ReportFormat : uint32_t { Text = 0, Json = 1 };

std::string DescribeBoard(const sim::Envy24htBoard& board, unsigned slot, uint16_t boardId, ReportFormat format);

} // namespace cardhost
