// The two boards the program knows, told apart by the subsystem id the card reports.
#pragma once

#include "mixer/pages/LineMap.h"

#include <cstdint>
#include <optional>

struct BoardModel {
    uint16_t subsystemId;
    krv5pages::Board board;
    int titleTextId;        // the window title in the string table
    const char* pciPattern; // how the card's hardware id reads
};

// nullopt for a subsystem id of neither board: the program refuses it.
std::optional<BoardModel> FindBoardModel(uint16_t subsystemId);
