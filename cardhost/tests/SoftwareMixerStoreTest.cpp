// The card host's store of the software mixer's values: which records it takes,
// who is woken by a change, and that closing a handle ends its wait.
#include "cardhost/SoftwareMixerStore.h"

#include "platform/kernel/NtDef.h"
#include "platform/kernel/host/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace cardhost {
namespace {

using krv5mixer::SoftwareMixerChanges;
using krv5mixer::SoftwareMixerValue;
using krv5mixer::SoftwareMixerWait;

// Short names for the platform's status codes, so each expectation reads as the outcome it checks.
constexpr int32_t kSuccess = STATUS_SUCCESS;
constexpr int32_t kInvalidParameter = STATUS_INVALID_PARAMETER;
constexpr int32_t kInsufficientResources = STATUS_INSUFFICIENT_RESOURCES;
constexpr int32_t kCancelled = STATUS_CANCELLED;

// Builds a control request whose input is the record's raw bytes, so inputLength always equals the
// record's size; the caller picks the output room the store may fill.
template <class Record>
IoRequest Request(uint32_t code, const Record& record, uint32_t outputLength)
{
    IoRequest request;
    request.code = code;
    request.inputLength = sizeof record;
    request.outputLength = outputLength;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    request.data.assign(bytes, bytes + sizeof record);
    return request;
}

// A request's completion, once it has come.
struct Completion {
    std::optional<IoOutcome> outcome;
    std::vector<uint8_t> reply;

    // The callback captures this, so the Completion must stay alive until the store completes the
    // request; a request still pending leaves outcome empty.
    IoDone Done()
    {
        return [this](const IoOutcome& o, const std::vector<uint8_t>& r) {
            outcome = o;
            reply = r;
        };
    }
    // Checks that the reply is exactly one SoftwareMixerChanges and copies at most that many
    // bytes, so a short reply cannot read past its data.
    SoftwareMixerChanges Changes() const
    {
        SoftwareMixerChanges changes{};
        EXPECT_EQ(reply.size(), sizeof changes);
        std::memcpy(&changes, reply.data(), std::min(reply.size(), sizeof changes));
        return changes;
    }
};

// Set writes through to the registry, and the third test reads it back through a new store, so the
// registry is cleared before and after each test to keep tests apart.
class SoftwareMixerStoreTest : public testing::Test {
protected:
    void SetUp() override { kernel::Registry::Clear(); }
    void TearDown() override { kernel::Registry::Clear(); }

    // Stores one value under one name for a card; record{} zeroes the name, so a shorter name ends
    // with a zero, while a name that fills the field leaves none.
    int32_t Set(SoftwareMixerStore& store, uint32_t card, const std::string& name, uint32_t value)
    {
        SoftwareMixerValue record{};
        record.card = card;
        name.copy(record.name, sizeof record.name);
        record.count = 1;
        record.values[0] = value;
        Completion done;
        store.Control(handle_, Request(krv5mixer::IOCTL_SOFTWARE_MIXER_SET, record, 8), done.Done());
        // Returns -1 when the request has not completed by the time Control returns, which is told
        // apart from every status it checks.
        return done.outcome ? done.outcome->status : -1;
    }

    void Wait(SoftwareMixerStore& store, DeviceBackend::Handle handle, uint32_t card, Completion* done)
    {
        const SoftwareMixerWait wait{card, 1, 0};
        store.Control(handle, Request(krv5mixer::IOCTL_SOFTWARE_MIXER_CHANGES, wait, sizeof(SoftwareMixerChanges)),
                      done->Done());
    }

    // Zero until a test calls Open; Set sends its requests on this handle.
    DeviceBackend::Handle handle_ = 0;
};

TEST_F(SoftwareMixerStoreTest, TakesNamedValuesUpToTheCardsLimit)
{
    SoftwareMixerStore store;
    handle_ = store.Open();
    EXPECT_EQ(Set(store, 0, "", 1), kInvalidParameter) << "a value has a name";
    EXPECT_EQ(Set(store, 0, std::string(64, 'x'), 1), kInvalidParameter) << "a name fits with its zero";
    // Fills card 0 to exactly kSoftwareMixerMaxValues distinct names, so the next new name is
    // refused.
    for (unsigned i = 0; i < krv5mixer::kSoftwareMixerMaxValues; ++i) {
        ASSERT_EQ(Set(store, 0, "Line " + std::to_string(i), i), kSuccess);
    }
    EXPECT_EQ(Set(store, 0, "One too many", 1), kInsufficientResources);
    // Replacing a stored name's value does not add an entry, so it succeeds at the limit.
    EXPECT_EQ(Set(store, 0, "Line 3", 33), kSuccess) << "a name it has takes new values";
    EXPECT_EQ(Set(store, 1, "One too many", 1), kSuccess) << "the limit is per card";
}

TEST_F(SoftwareMixerStoreTest, AChangeWakesTheWaitersOfItsCardOnly)
{
    SoftwareMixerStore store;
    handle_ = store.Open();
    // Each waiter gets its own handle, so closing card1 affects only its wait.
    const DeviceBackend::Handle card0 = store.Open(), card1 = store.Open();
    Completion first, second;
    Wait(store, card0, 0, &first);
    Wait(store, card1, 1, &second);
    ASSERT_FALSE(first.outcome) << "nothing stored yet: the request waits";

    ASSERT_EQ(Set(store, 0, "Wave Volume", 1000), kSuccess);
    ASSERT_TRUE(first.outcome);
    EXPECT_EQ(first.outcome->status, kSuccess);
    const SoftwareMixerChanges changes = first.Changes();
    ASSERT_EQ(changes.count, 1u);
    EXPECT_STREQ(changes.values[0].name, "Wave Volume");
    EXPECT_EQ(changes.values[0].values[0], 1000u);
    EXPECT_FALSE(second.outcome) << "another card's change";

    Completion again;
    // Card 0 already has a stored value, so this wait completes inside Control.
    Wait(store, card0, 0, &again);
    ASSERT_TRUE(again.outcome) << "what is stored answers at once";
    store.Close(card1);
    ASSERT_TRUE(second.outcome);
    EXPECT_EQ(second.outcome->status, kCancelled);
    EXPECT_FALSE(store.Owns(card1));
}

TEST_F(SoftwareMixerStoreTest, ValuesOutliveTheStore)
{
    {
        SoftwareMixerStore store;
        handle_ = store.Open();
        ASSERT_EQ(Set(store, 2, "Synth Mute", 1), kSuccess);
    }
    // A DWORD written under card 2's key must be skipped when the new store loads, leaving only
    // the one value Set stored.
    kernel::Registry::SetDword(SoftwareMixerStore::CardKey(2), u"Not Binary", 5);
    SoftwareMixerStore store;
    const DeviceBackend::Handle handle = store.Open();
    Completion done;
    Wait(store, handle, 2, &done);
    ASSERT_TRUE(done.outcome);
    const SoftwareMixerChanges changes = done.Changes();
    ASSERT_EQ(changes.count, 1u) << "a value of another type is not one of the store's";
    EXPECT_STREQ(changes.values[0].name, "Synth Mute");
    EXPECT_EQ(changes.values[0].values[0], 1u);
}

} // namespace
} // namespace cardhost
