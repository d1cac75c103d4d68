// The registry's file form: a text file of key lines, each followed by its value
// lines. Names are stored as UTF-8 with '%', CR and LF escaped; data as hex.
//
//   krv5-registry 1
//   key Machine\System\CurrentControlSet
//   value 4 2a000000 SomeName
#pragma once

#include "platform/kernel/src/RegistryNode.h"

#include <string>

namespace kernel::detail {

class RegistryFile {
public:
    // Fills root's subtree from the file; false (root unchanged) when the file
    // cannot be read or is malformed. An absent file gives an empty tree (true).
    static bool Load(const std::string& path, const RegistryNodePtr& root);
    // Writes the non-volatile keys under root to a new file next to path, then
    // renames it over path. False when any step fails.
    static bool Save(const std::string& path, const RegistryNode& root);
};

}  // namespace kernel::detail
