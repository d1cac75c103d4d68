// The card models this package drives. A model is told by its board id, which the
// driver reads from the board's EEPROM and which equals the PCI subsystem device
// id; everything that differs between the models is in its record, so that code
// asks the record instead of comparing ids.
//
// Freestanding: the driver includes it too.
#pragma once

#include <stdint.h>

namespace krv5 {

struct BoardModel {
    uint16_t boardId;      // EEPROM bytes 0 and 1, the PCI subsystem device id
    uint32_t pciSubsystem; // subsystem device and vendor id as the PCI bus reports them
    const char* name;
    const char* shortName; // as krv5-card --board takes it
    bool backSurround;     // the back-surround output pair is wired (topology, ASIO outputs)
    uint8_t outputChannels;
};

inline constexpr BoardModel kHarbor71 = {0x1145, 0x11457A2C, "Vantrel 7.1 Harbor", "7.1", true, 8};
inline constexpr BoardModel kTundra51 = {0x1147, 0x11477A2C, "Vantrel 5.1 Tundra", "5.1", false, 6};

inline constexpr const BoardModel* kBoardModels[] = {&kHarbor71, &kTundra51};

// Null for a board id of no model of ours.
inline constexpr const BoardModel* FindBoardModel(uint16_t boardId)
{
    for (const BoardModel* model : kBoardModels) {
        if (model->boardId == boardId) {
            return model;
        }
    }
    return nullptr;
}

// The model's name, or "unknown board".
inline constexpr const char* BoardModelName(uint16_t boardId)
{
    const BoardModel* const model = FindBoardModel(boardId);
    return model ? model->name : "unknown board";
}

} // namespace krv5
