/*
 * Keeps named lists of 32-bit values per card in memory, each stamped with a store-wide
 * generation; every change is mirrored to the registry, which is reloaded on construction. When
 * Set changes a value, it completes every waiter parked on that card with the entries newer than
 * each waiter's since. Changes answers at once with newer entries. When there are none and the
 * caller asked to wait, it parks the request until a Set, Cancel or Close completes it. One mutex
 * guards handles, entries, waiters and the counter, and waiter completions run after it is
 * released.
 */
#include "cardhost/SoftwareMixerStore.h"

#include "platform/kernel/NtDef.h"
#include "platform/kernel/ZwRegistry.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <algorithm>
#include <cstring>

namespace cardhost {

namespace {

using krv5mixer::SoftwareMixerChanges;
using krv5mixer::SoftwareMixerValue;
using krv5mixer::SoftwareMixerWait;

constexpr int32_t kStatusSuccess = STATUS_SUCCESS;
constexpr int32_t kStatusInvalidParameter = STATUS_INVALID_PARAMETER;
constexpr int32_t kStatusBufferTooSmall = STATUS_BUFFER_TOO_SMALL;
constexpr int32_t kStatusInsufficientResources = STATUS_INSUFFICIENT_RESOURCES;
constexpr int32_t kStatusCancelled = STATUS_CANCELLED;
constexpr int32_t kStatusInvalidDeviceRequest = STATUS_INVALID_DEVICE_REQUEST;
constexpr uint32_t kRegBinary = REG_BINARY;

constexpr char16_t kStoreKey[] = u"\\Registry\\Machine\\Software\\Vantrel\\krv5-card\\SoftwareMixer";
constexpr char16_t kCardPrefix[] = u"Card";

// Odd: the kernel's handles are aligned pointers.
DeviceBackend::Handle StoreHandle(DeviceBackend::Handle n) { return n << 1 | 1; }

std::vector<uint8_t> Bytes(const void* record, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// A value record as it came: a name within its field, one or two values.
bool Valid(const SoftwareMixerValue& value)
{
    // A name that fills the whole field has no terminator and is refused, as is a count of zero or
    // one above the channel maximum.
    const size_t nameLength = strnlen(value.name, sizeof value.name);
    return nameLength > 0 && nameLength < sizeof value.name && value.count >= 1 &&
           value.count <= krv5mixer::kSoftwareMixerMaxChannels;
}

} // namespace

SoftwareMixerStore::SoftwareMixerStore() { Load(); }

bool SoftwareMixerStore::IsDevicePath(const std::string& path) { return path == krv5mixer::kSoftwareMixerPath; }

std::u16string SoftwareMixerStore::CardKey(uint32_t card)
{
    return std::u16string(kStoreKey) + u"\\" + kCardPrefix + kernel::ToU16(std::to_string(card));
}

bool SoftwareMixerStore::Owns(DeviceBackend::Handle handle)
{
    const std::lock_guard lock(mutex_);
    return handles_.count(handle) != 0;
}

DeviceBackend::Handle SoftwareMixerStore::Open()
{
    const std::lock_guard lock(mutex_);
    // nextHandle_ 0 gives handle 1 and 1 gives handle 3, so store handles are always odd.
    const DeviceBackend::Handle handle = StoreHandle(nextHandle_++);
    handles_.insert(handle);
    return handle;
}

void SoftwareMixerStore::Close(DeviceBackend::Handle handle)
{
    Cancel(handle);
    const std::lock_guard lock(mutex_);
    handles_.erase(handle);
}

void SoftwareMixerStore::Cancel(DeviceBackend::Handle handle)
{
    std::vector<Waiter> cancelled;
    {
        const std::lock_guard lock(mutex_);
        // The stable partition keeps other handles' waiters in their order and moves this handle's
        // waiters to the end, to be completed outside the lock.
        const auto mine = std::stable_partition(waiters_.begin(), waiters_.end(),
                                                [handle](const Waiter& w) { return w.handle != handle; });
        std::move(mine, waiters_.end(), std::back_inserter(cancelled));
        waiters_.erase(mine, waiters_.end());
    }
    for (const Waiter& waiter : cancelled) {
        // Called outside the lock, so a callback may call back into the store.
        waiter.done({kStatusCancelled, 0}, {});
    }
}

void SoftwareMixerStore::Control(DeviceBackend::Handle handle, const IoRequest& request, IoDone done)
{
    switch (request.code) {
    case krv5mixer::IOCTL_SOFTWARE_MIXER_SET:
        Set(request, done);
        return;
    case krv5mixer::IOCTL_SOFTWARE_MIXER_CHANGES:
        Changes(handle, request, std::move(done));
        return;
    default:
        done({kStatusInvalidDeviceRequest, 0}, {});
    }
}

void SoftwareMixerStore::Set(const IoRequest& request, const IoDone& done)
{
    SoftwareMixerValue value{};
    // Both the declared input length and the bytes actually received must hold a whole record.
    if (request.inputLength < sizeof value || request.data.size() < sizeof value) {
        done({kStatusBufferTooSmall, 0}, {});
        return;
    }
    std::memcpy(&value, request.data.data(), sizeof value);
    if (!Valid(value)) {
        done({kStatusInvalidParameter, 0}, {});
        return;
    }
    const std::string name(value.name);
    const std::vector<uint32_t> values(value.values, value.values + value.count);
    uint64_t generation = 0;
    std::vector<Waiter> woken;
    std::vector<SoftwareMixerChanges> answers;
    {
        const std::lock_guard lock(mutex_);
        const Key key{value.card, name};
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            // A new name counts against the card's limit; updating an existing name does not.
            const auto ofCard = std::count_if(entries_.begin(), entries_.end(),
                                              [&](const auto& e) { return e.first.first == value.card; });
            if (ofCard >= krv5mixer::kSoftwareMixerMaxValues) {
                done({kStatusInsufficientResources, 0}, {});
                return;
            }
            found = entries_.emplace(key, Entry{}).first;
        }
        // A new entry still has generation 0, so it is always stored. Setting the same values
        // again keeps the old generation, writes nothing and wakes nobody.
        if (found->second.values != values || found->second.generation == 0) {
            found->second = {values, ++generation_};
            Persist(value.card, name, values);
            // Every waiter on this card is woken, and each is answered from its own since.
            const auto wakes = std::stable_partition(waiters_.begin(), waiters_.end(), [&](const Waiter& w) {
                return w.wait.card != value.card;
            });
            std::move(wakes, waiters_.end(), std::back_inserter(woken));
            waiters_.erase(wakes, waiters_.end());
            for (const Waiter& waiter : woken) {
                answers.push_back(Collect(waiter.wait.card, waiter.wait.since));
            }
        }
        generation = found->second.generation;
    }
    for (size_t i = 0; i < woken.size(); ++i) {
        woken[i].done({kStatusSuccess, sizeof answers[i]}, Bytes(&answers[i], sizeof answers[i]));
    }
    // The new generation is returned only when the output has room for its 8 bytes; otherwise the
    // call succeeds with no data.
    if (request.outputLength < sizeof generation) {
        done({kStatusSuccess, 0}, {});
        return;
    }
    done({kStatusSuccess, sizeof generation}, Bytes(&generation, sizeof generation));
}

void SoftwareMixerStore::Changes(DeviceBackend::Handle handle, const IoRequest& request, IoDone done)
{
    SoftwareMixerWait wait{};
    // The output must fit a whole changes record, because the answer is never cut.
    if (request.inputLength < sizeof wait || request.data.size() < sizeof wait ||
        request.outputLength < sizeof(SoftwareMixerChanges)) {
        done({kStatusBufferTooSmall, 0}, {});
        return;
    }
    std::memcpy(&wait, request.data.data(), sizeof wait);
    SoftwareMixerChanges answer{};
    {
        const std::lock_guard lock(mutex_);
        answer = Collect(wait.card, wait.since);
        // With a nonzero wait flag and nothing newer, the request is parked under this handle. A
        // later Set on the card, a Cancel or a Close completes it.
        if (answer.count == 0 && wait.wait != 0) {
            waiters_.push_back({handle, wait, std::move(done)});
            return;
        }
    }
    done({kStatusSuccess, sizeof answer}, Bytes(&answer, sizeof answer));
}

SoftwareMixerChanges SoftwareMixerStore::Collect(uint32_t card, uint64_t since) const
{
    SoftwareMixerChanges answer{};
    answer.generation = generation_;
    for (const auto& [key, entry] : entries_) {
        // Only this card's entries newer than since are taken, up to the record's capacity;
        // answer.generation is the store's current counter.
        if (key.first != card || entry.generation <= since || answer.count == krv5mixer::kSoftwareMixerMaxValues) {
            continue;
        }
        SoftwareMixerValue& value = answer.values[answer.count++];
        value.card = card;
        // Copies at most one byte less than the field, which leaves the zero from value
        // initialization as the terminator.
        key.second.copy(value.name, sizeof value.name - 1);
        value.count = static_cast<uint32_t>(entry.values.size());
        std::copy(entry.values.begin(), entry.values.end(), value.values);
        value.generation = entry.generation;
    }
    return answer;
}

void SoftwareMixerStore::Load()
{
    const std::u16string prefix = kCardPrefix;
    for (const std::u16string& cardKey : kernel::Registry::SubkeyNames(kStoreKey)) {
        // Only subkeys named Card followed by decimal digits are read: Card3 gives card 3, while
        // Card alone or Card3x is skipped.
        if (cardKey.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string number = kernel::ToUtf8(cardKey.substr(prefix.size()));
        char* end = nullptr;
        const unsigned long card = std::strtoul(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || card > UINT32_MAX) {
            continue;
        }
        const std::u16string key = CardKey(static_cast<uint32_t>(card));
        for (const std::u16string& name : kernel::Registry::ValueNames(key)) {
            const auto stored = kernel::Registry::QueryValue(key, name);
            const size_t count = stored ? stored->data.size() / sizeof(uint32_t) : 0;
            const std::string utf8 = kernel::ToUtf8(name);
            // Values are skipped when they are not binary, are not a whole number of 32-bit units,
            // have zero or too many channels, or have a name too long for the record's field.
            if (!stored || stored->type != kRegBinary || stored->data.size() % sizeof(uint32_t) != 0 || count < 1 ||
                count > krv5mixer::kSoftwareMixerMaxChannels || utf8.size() >= krv5mixer::kSoftwareMixerNameChars) {
                continue;
            }
            Entry entry;
            entry.values.resize(count);
            std::memcpy(entry.values.data(), stored->data.data(), stored->data.size());
            // Loaded entries get fresh generations in load order, so a first Changes with since 0
            // reports them.
            entry.generation = ++generation_;
            entries_[{static_cast<uint32_t>(card), utf8}] = entry;
        }
    }
}

void SoftwareMixerStore::Persist(uint32_t card, const std::string& name, const std::vector<uint32_t>& values)
{
    // Stored as raw binary at four bytes per channel, so two channels make an 8-byte value.
    kernel::Registry::SetValue(CardKey(card), kernel::ToU16(name), kRegBinary, values.data(),
                               static_cast<ULONG>(values.size() * sizeof(uint32_t)));
}

} // namespace cardhost
