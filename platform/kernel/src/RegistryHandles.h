// Handles to registry keys.
#pragma once

#include "platform/kernel/src/HandleTable.h"
#include "platform/kernel/src/RegistryNode.h"

namespace kernel::detail {

// Holds a shared reference to its node, so the node outlives its removal from the tree. The
// granted rights are fixed at construction.
class KeyHandle final : public HandleObject {
public:
    KeyHandle(RegistryNodePtr node, ACCESS_MASK granted) : node_(std::move(node)), granted_(granted) {}
    const RegistryNodePtr& Node() const { return node_; }
    // True only when every requested bit is granted. For example, with 0x3 granted, a request for
    // 0x1 passes and a request for 0x5 fails.
    bool Allows(ACCESS_MASK access) const { return (granted_ & access) == access; }

private:
    RegistryNodePtr node_;
    ACCESS_MASK granted_;
};

// Generic rights mapped to key rights.
ACCESS_MASK MapKeyAccess(ACCESS_MASK desiredAccess);
HANDLE InsertKeyHandle(RegistryNodePtr node, ACCESS_MASK desiredAccess);

}  // namespace kernel::detail
