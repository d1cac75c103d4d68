/*
 * Keeps devices and symbolic links in one map under one mutex. Each entry is keyed by its name
 * with any alias prefix rewritten and ASCII letters upper-cased, so names that differ only in
 * those ways collide. Links store canonical targets. ResolveDevice follows them one lookup at a
 * time, and LinksTo scans for the links aimed at a given device.
 */
#include "platform/kernel/src/ObjectNamespace.h"

#include "platform/kernel/host/Strings.h"

#include <new>

namespace kernel::detail {

namespace {

constexpr std::u16string_view kDosDevices = u"\\DosDevices\\";
constexpr std::u16string_view kAliases[] = {u"\\??\\", u"\\GLOBAL??\\"};
// Links may point at links; a bound stops cycles.
constexpr int kMaxLinkDepth = 8;

}  // namespace

ObjectNamespace& ObjectNamespace::Instance()
{
    alignas(ObjectNamespace) static unsigned char storage[sizeof(ObjectNamespace)];
    // Lives in static storage and is never destroyed, so it stays usable through static
    // destruction.
    static ObjectNamespace* const instance = new (storage) ObjectNamespace();
    return *instance;
}

std::u16string ObjectNamespace::Canonical(std::u16string_view name)
{
    for (const std::u16string_view alias : kAliases) {
        if (name.size() >= alias.size() && EqualsIgnoreCase(name.substr(0, alias.size()), alias)) {
            return std::u16string(kDosDevices) + std::u16string(name.substr(alias.size()));
        }
    }
    return std::u16string(name);
}

std::u16string ObjectNamespace::Key(std::u16string_view name)
{
    std::u16string key = Canonical(name);
    for (char16_t& c : key) {
        // Only ASCII letters are folded; every other character stays as it is in the key.
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return key;
}

NTSTATUS ObjectNamespace::InsertDevice(std::u16string_view name, PDEVICE_OBJECT device)
{
    if (name.empty() || name[0] != u'\\') {
        return STATUS_OBJECT_NAME_INVALID;
    }
    std::lock_guard lock(mutex_);
    // A name already taken by a device or by a link gives a collision and leaves the existing
    // entry unchanged.
    const auto [it, inserted] = entries_.try_emplace(Key(name), Entry{std::u16string(name), device, {}});
    return inserted ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

void ObjectNamespace::RemoveDevice(std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    entries_.erase(Key(name));
}

NTSTATUS ObjectNamespace::InsertLink(std::u16string_view link, std::u16string_view target)
{
    if (link.empty() || link[0] != u'\\' || target.empty()) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    std::lock_guard lock(mutex_);
    // The target is not checked, so a link may name something absent; such a link then resolves to
    // null.
    const auto [it, inserted] =
        entries_.try_emplace(Key(link), Entry{Canonical(link), nullptr, Canonical(target)});
    return inserted ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

NTSTATUS ObjectNamespace::RemoveLink(std::u16string_view link)
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(Key(link));
    // A device's entry is never removed here, even when it is asked for under a link's name.
    if (it == entries_.end() || it->second.device) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    entries_.erase(it);
    return STATUS_SUCCESS;
}

PDEVICE_OBJECT ObjectNamespace::ResolveDevice(std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    std::u16string current(name);
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        const auto it = entries_.find(Key(current));
        if (it == entries_.end()) {
            return nullptr;
        }
        if (it->second.device) {
            return it->second.device;
        }
        current = it->second.linkTarget;
    }
    return nullptr;
}

bool ObjectNamespace::FindLink(std::u16string_view link, std::u16string* target)
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(Key(link));
    if (it == entries_.end() || it->second.device) {
        return false;
    }
    *target = it->second.linkTarget;
    return true;
}

std::vector<std::u16string> ObjectNamespace::LinksTo(std::u16string_view deviceName)
{
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> links;
    for (const auto& [key, entry] : entries_) {
        if (!entry.device && EqualsIgnoreCase(entry.linkTarget, Canonical(deviceName))) {
            links.push_back(entry.name);
        }
    }
    return links;
}

}  // namespace kernel::detail
