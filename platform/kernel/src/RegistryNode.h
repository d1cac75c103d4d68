// One registry key in memory.
#pragma once

#include "platform/kernel/NtDef.h"

#include <memory>
#include <string>
#include <vector>

namespace kernel::detail {

struct RegistryValueRecord {
    std::u16string name;
    ULONG type = 0;
    std::vector<UCHAR> data;
};

struct RegistryNode {
    std::u16string name;
    RegistryNode* parent = nullptr;
    std::vector<std::shared_ptr<RegistryNode>> subkeys; // in creation order
    std::vector<RegistryValueRecord> values;            // in creation order
    LONGLONG lastWriteTime = 0;
    bool isVolatile = false;
    bool deleted = false;
};

using RegistryNodePtr = std::shared_ptr<RegistryNode>;

}  // namespace kernel::detail
