/*
 * Finds a board by subsystem id with a linear scan of the two-entry table and returns a copy of
 * the first match.
 */
#include "mixer/app/BoardModel.h"

namespace {

constexpr BoardModel kBoards[] = {
    {0x1147, krv5pages::Board::FivePointOne, 160, "PCI\\VEN_1412&DEV_1724&SUBSYS_11477A2C"},
    {0x1145, krv5pages::Board::SevenPointOne, 161, "PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C"},
};

} // namespace

std::optional<BoardModel> FindBoardModel(uint16_t subsystemId)
{
    for (const BoardModel& model : kBoards) {
        if (model.subsystemId == subsystemId) {
            return model;
        }
    }
    return std::nullopt;
}
