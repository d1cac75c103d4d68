// The registry tree with its lock, optionally kept in a file. Keys are reached by
// path from the root ("\Registry\...") or from an open key.
#pragma once

#include "platform/kernel/src/RegistryNode.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kernel::detail {

struct RegistryKeyStats {
    std::u16string name;
    LONGLONG lastWriteTime;
    ULONG subkeys;
    ULONG maxSubkeyNameBytes;
    ULONG values;
    ULONG maxValueNameBytes;
    ULONG maxValueDataBytes;
};

class RegistryStore {
public:
    static RegistryStore& Instance();

    // base null: path is absolute ("\Registry\..."); otherwise relative to base.
    NTSTATUS Open(const RegistryNodePtr& base, std::u16string_view path, RegistryNodePtr* key);
    // Creates the last path element when missing (the parent must exist).
    NTSTATUS Create(const RegistryNodePtr& base, std::u16string_view path, bool isVolatile, RegistryNodePtr* key,
                    bool* created);
    // Creates every missing key of an absolute path.
    NTSTATUS CreatePath(std::u16string_view path, RegistryNodePtr* key);
    NTSTATUS DeleteKey(const RegistryNodePtr& key);
    NTSTATUS DeleteTree(std::u16string_view path);

    NTSTATUS SetValue(const RegistryNodePtr& key, std::u16string_view name, ULONG type, const void* data, ULONG size);
    NTSTATUS GetValue(const RegistryNodePtr& key, std::u16string_view name, RegistryValueRecord* value);
    NTSTATUS DeleteValue(const RegistryNodePtr& key, std::u16string_view name);
    NTSTATUS ValueAt(const RegistryNodePtr& key, ULONG index, RegistryValueRecord* value);
    NTSTATUS SubkeyAt(const RegistryNodePtr& key, ULONG index, RegistryKeyStats* stats);
    NTSTATUS Stats(const RegistryNodePtr& key, RegistryKeyStats* stats);

    void Clear();
    NTSTATUS AttachFile(const std::string& path);
    void DetachFile();

private:
    RegistryStore();
    static RegistryNodePtr NewRoot();
    NTSTATUS Walk(const RegistryNodePtr& base, std::u16string_view path, bool createAll, RegistryNodePtr* key);
    static RegistryNodePtr Child(const RegistryNode& parent, std::u16string_view name);
    static RegistryNodePtr AddChild(RegistryNode& parent, std::u16string_view name, bool isVolatile);
    static RegistryKeyStats StatsOf(const RegistryNode& key);
    void Touch(RegistryNode& key);
    NTSTATUS PersistLocked(const RegistryNode& changed);

    std::mutex mutex_;
    RegistryNodePtr root_;
    std::optional<std::string> file_;
};

}  // namespace kernel::detail
