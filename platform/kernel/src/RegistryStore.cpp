/*
 * Holds the in-memory registry tree under one mutex. When a file is attached, the whole file is
 * rewritten after each change that is not under a volatile key. Walk resolves paths either from
 * "\Registry" when no base key is given, or relative to an open key. Names compare without regard
 * to case and keep their creation order. A removed key is detached from its parent and flagged
 * deleted, so a node still held elsewhere reports STATUS_KEY_DELETED. The store is built in static
 * storage and never destroyed.
 */
#include "platform/kernel/src/RegistryStore.h"

#include "platform/kernel/KeTime.h"
#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/RegistryFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

namespace kernel::detail {

namespace {

constexpr std::u16string_view kRootName = u"\\Registry";

// Flags the whole subtree, so every descendant still held by someone also reports deleted.
void MarkDeleted(RegistryNode& node)
{
    node.deleted = true;
    for (const RegistryNodePtr& subkey : node.subkeys) {
        MarkDeleted(*subkey);
    }
}

// Walks the parent pointers. A key under a volatile ancestor is never written, because WriteKey
// skips that whole subtree, so changes to it skip the save.
bool IsVolatileOrUnder(const RegistryNode* node)
{
    for (; node; node = node->parent) {
        if (node->isVolatile) {
            return true;
        }
    }
    return false;
}

ULONG NameBytes(const std::u16string& name) { return static_cast<ULONG>(name.size() * sizeof(char16_t)); }

}  // namespace

RegistryStore& RegistryStore::Instance()
{
    alignas(RegistryStore) static unsigned char storage[sizeof(RegistryStore)];
    static RegistryStore* const instance = new (storage) RegistryStore();
    return *instance;
}

RegistryStore::RegistryStore() : root_(NewRoot()) {}

// The root has no parent, which is what lets DeleteKey and DeleteTree refuse to delete it.
RegistryNodePtr RegistryStore::NewRoot()
{
    auto root = std::make_shared<RegistryNode>();
    root->name = u"REGISTRY";
    AddChild(*root, u"Machine", false);
    AddChild(*root, u"User", false);
    return root;
}

RegistryNodePtr RegistryStore::Child(const RegistryNode& parent, std::u16string_view name)
{
    for (const RegistryNodePtr& subkey : parent.subkeys) {
        if (EqualsIgnoreCase(subkey->name, name)) {
            return subkey;
        }
    }
    return nullptr;
}

// Does not check for duplicate names; the callers look the name up with Child first.
RegistryNodePtr RegistryStore::AddChild(RegistryNode& parent, std::u16string_view name, bool isVolatile)
{
    auto child = std::make_shared<RegistryNode>();
    child->name = std::u16string(name);
    child->parent = &parent;
    child->isVolatile = isVolatile;
    parent.subkeys.push_back(child);
    return child;
}

void RegistryStore::Touch(RegistryNode& key)
{
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    key.lastWriteTime = now.QuadPart;
}

// Called with the mutex held. It saves the whole tree, not just the changed key. A failed save
// returns STATUS_UNSUCCESSFUL, but the change in memory stays made.
NTSTATUS RegistryStore::PersistLocked(const RegistryNode& changed)
{
    if (!file_ || IsVolatileOrUnder(&changed)) {
        return STATUS_SUCCESS;
    }
    return RegistryFile::Save(*file_, *root_) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// For example, with no base, "\Registry\Machine\System" has its prefix and separator removed, and
// then Machine and System are walked. "\Registry" alone yields the root itself, while "\RegistryX"
// is rejected because the character after the prefix is not a backslash. An empty relative path
// yields the base key itself.
NTSTATUS RegistryStore::Walk(const RegistryNodePtr& base, std::u16string_view path, bool createAll,
                             RegistryNodePtr* key)
{
    RegistryNodePtr node = base;
    if (!base) {
        const bool rooted = path.size() >= kRootName.size() && EqualsIgnoreCase(path.substr(0, kRootName.size()), kRootName) &&
                            (path.size() == kRootName.size() || path[kRootName.size()] == u'\\');
        if (!rooted) {
            return STATUS_OBJECT_NAME_INVALID;
        }
        node = root_;
        // The min covers a path that is exactly "\Registry", which has no separator to remove.
        path.remove_prefix(std::min(path.size(), kRootName.size() + 1));
    } else if (!path.empty() && path[0] == u'\\') {
        return STATUS_OBJECT_NAME_INVALID;
    }
    // Only the starting node is checked for deletion; nodes below a live node are live, because
    // removal always detaches.
    if (node->deleted) {
        return STATUS_KEY_DELETED;
    }
    while (!path.empty()) {
        const size_t end = path.find(u'\\');
        const std::u16string_view component = path.substr(0, end);
        if (component.empty()) {
            return STATUS_OBJECT_NAME_INVALID;
        }
        RegistryNodePtr child = Child(*node, component);
        if (!child) {
            if (!createAll) {
                return STATUS_OBJECT_NAME_NOT_FOUND;
            }
            // Intermediate keys are created non-volatile, and the parent's last write time is
            // updated. Keys created before a later empty component is found remain in the tree.
            child = AddChild(*node, component, false);
            Touch(*node);
        }
        node = child;
        if (end == std::u16string_view::npos) {
            break;
        }
        path.remove_prefix(end + 1);
        // A trailing backslash leaves an empty remainder, which is rejected.
        if (path.empty()) {
            return STATUS_OBJECT_NAME_INVALID;
        }
    }
    *key = node;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryStore::Open(const RegistryNodePtr& base, std::u16string_view path, RegistryNodePtr* key)
{
    std::lock_guard lock(mutex_);
    return Walk(base, path, false, key);
}

// Only the last component can be created. An existing key is returned with *created false,
// whatever isVolatile asks for. An empty path, or one ending in a backslash, is passed to Walk
// unchanged, which either opens the key or rejects the path.
NTSTATUS RegistryStore::Create(const RegistryNodePtr& base, std::u16string_view path, bool isVolatile,
                               RegistryNodePtr* key, bool* created)
{
    std::lock_guard lock(mutex_);
    *created = false;
    const size_t split = path.rfind(u'\\');
    const std::u16string_view parentPath = split == std::u16string_view::npos ? std::u16string_view() : path.substr(0, split);
    const std::u16string_view name = split == std::u16string_view::npos ? path : path.substr(split + 1);
    if (name.empty()) {
        return Walk(base, path, false, key);
    }
    RegistryNodePtr parent;
    NTSTATUS status = Walk(base, parentPath, false, &parent);
    if (!NT_SUCCESS(status)) {
        // A missing parent is reported as a missing path, not a missing name.
        return status == STATUS_OBJECT_NAME_NOT_FOUND ? STATUS_OBJECT_PATH_NOT_FOUND : status;
    }
    if (RegistryNodePtr existing = Child(*parent, name)) {
        *key = existing;
        return STATUS_SUCCESS;
    }
    if (!isVolatile && parent->isVolatile) {
        // The platform refuses stable keys under volatile ones.
        return STATUS_INVALID_PARAMETER;
    }
    *key = AddChild(*parent, name, isVolatile);
    Touch(*parent);
    *created = true;
    // The key stays created even when the save fails.
    return PersistLocked(**key);
}

NTSTATUS RegistryStore::CreatePath(std::u16string_view path, RegistryNodePtr* key)
{
    std::lock_guard lock(mutex_);
    const NTSTATUS status = Walk(nullptr, path, true, key);
    return NT_SUCCESS(status) ? PersistLocked(**key) : status;
}

// Only a key without subkeys can be deleted. The root is refused because it has no parent.
NTSTATUS RegistryStore::DeleteKey(const RegistryNodePtr& key)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    if (!key->subkeys.empty() || !key->parent) {
        return STATUS_CANNOT_DELETE;
    }
    RegistryNode& parent = *key->parent;
    parent.subkeys.erase(std::find(parent.subkeys.begin(), parent.subkeys.end(), key));
    key->deleted = true;
    key->parent = nullptr;
    Touch(parent);
    return PersistLocked(parent);
}

// Resolves an absolute path and removes the whole subtree. Unlike DeleteKey, it does not update
// the parent's last write time.
NTSTATUS RegistryStore::DeleteTree(std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    RegistryNodePtr key;
    const NTSTATUS status = Walk(nullptr, path, false, &key);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    if (!key->parent) {
        return STATUS_CANNOT_DELETE;
    }
    RegistryNode& parent = *key->parent;
    parent.subkeys.erase(std::find(parent.subkeys.begin(), parent.subkeys.end(), key));
    MarkDeleted(*key);
    key->parent = nullptr;
    return PersistLocked(parent);
}

// A value whose name matches without regard to case is overwritten in place, keeping its original
// spelling and position. A new name is appended at the end.
NTSTATUS RegistryStore::SetValue(const RegistryNodePtr& key, std::u16string_view name, ULONG type, const void* data,
                                 ULONG size)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    const auto* bytes = static_cast<const UCHAR*>(data);
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const RegistryValueRecord& v) { return EqualsIgnoreCase(v.name, name); });
    if (it == key->values.end()) {
        key->values.push_back(RegistryValueRecord{std::u16string(name), 0, {}});
        it = std::prev(key->values.end());
    }
    it->type = type;
    it->data.assign(bytes, bytes + size);
    Touch(*key);
    return PersistLocked(*key);
}

NTSTATUS RegistryStore::GetValue(const RegistryNodePtr& key, std::u16string_view name, RegistryValueRecord* value)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    for (const RegistryValueRecord& record : key->values) {
        if (EqualsIgnoreCase(record.name, name)) {
            *value = record;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

NTSTATUS RegistryStore::DeleteValue(const RegistryNodePtr& key, std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    const auto it = std::find_if(key->values.begin(), key->values.end(),
                                 [&](const RegistryValueRecord& v) { return EqualsIgnoreCase(v.name, name); });
    if (it == key->values.end()) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    key->values.erase(it);
    Touch(*key);
    return PersistLocked(*key);
}

// Indexes follow creation order, so a deletion shifts every later index down by one.
NTSTATUS RegistryStore::ValueAt(const RegistryNodePtr& key, ULONG index, RegistryValueRecord* value)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    if (index >= key->values.size()) {
        return STATUS_NO_MORE_ENTRIES;
    }
    *value = key->values[index];
    return STATUS_SUCCESS;
}

// Name lengths are counted in bytes of UTF-16 without a terminator; for example, "Machine" is 14
// bytes.
RegistryKeyStats RegistryStore::StatsOf(const RegistryNode& key)
{
    RegistryKeyStats stats{key.name, key.lastWriteTime, static_cast<ULONG>(key.subkeys.size()), 0,
                           static_cast<ULONG>(key.values.size()), 0, 0};
    for (const RegistryNodePtr& subkey : key.subkeys) {
        stats.maxSubkeyNameBytes = std::max(stats.maxSubkeyNameBytes, NameBytes(subkey->name));
    }
    for (const RegistryValueRecord& value : key.values) {
        stats.maxValueNameBytes = std::max(stats.maxValueNameBytes, NameBytes(value.name));
        stats.maxValueDataBytes = std::max(stats.maxValueDataBytes, static_cast<ULONG>(value.data.size()));
    }
    return stats;
}

NTSTATUS RegistryStore::SubkeyAt(const RegistryNodePtr& key, ULONG index, RegistryKeyStats* stats)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    if (index >= key->subkeys.size()) {
        return STATUS_NO_MORE_ENTRIES;
    }
    *stats = StatsOf(*key->subkeys[index]);
    return STATUS_SUCCESS;
}

NTSTATUS RegistryStore::Stats(const RegistryNodePtr& key, RegistryKeyStats* stats)
{
    std::lock_guard lock(mutex_);
    if (key->deleted) {
        return STATUS_KEY_DELETED;
    }
    *stats = StatsOf(*key);
    return STATUS_SUCCESS;
}

// The old tree is flagged deleted, so handles into it report STATUS_KEY_DELETED. The file is
// detached and left as it is, so the fresh tree is never saved to it.
void RegistryStore::Clear()
{
    std::lock_guard lock(mutex_);
    MarkDeleted(*root_);
    root_ = NewRoot();
    file_.reset();
}

NTSTATUS RegistryStore::AttachFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    RegistryNodePtr loaded = NewRoot();
    if (!RegistryFile::Load(path, loaded)) {
        std::error_code ignored;
        // A file that exists and can be opened but failed to load is reported as corrupt; any
        // other failure is reported as STATUS_UNSUCCESSFUL.
        const bool readable = std::filesystem::is_regular_file(path, ignored) && std::ifstream(path).good();
        return readable ? STATUS_FILE_CORRUPT_ERROR : STATUS_UNSUCCESSFUL;
    }
    // Load replaces the fresh root's subkeys, so Machine and User are added back when the file
    // lacks them.
    for (const char16_t* name : {u"Machine", u"User"}) {
        if (!Child(*loaded, name)) {
            AddChild(*loaded, name, false);
        }
    }
    // Written once now: a file that cannot be saved must be refused here, not
    // discovered at the first change, when nobody could be told.
    if (!RegistryFile::Save(path, *loaded)) {
        return STATUS_ACCESS_DENIED;
    }
    // The current tree is replaced only after loading and saving have both succeeded, so any
    // failure leaves the tree and the file attachment as they were.
    MarkDeleted(*root_);
    root_ = loaded;
    file_ = path;
    return STATUS_SUCCESS;
}

// The tree stays in memory, and later changes are no longer saved.
void RegistryStore::DetachFile()
{
    std::lock_guard lock(mutex_);
    file_.reset();
}

}  // namespace kernel::detail
