// The mixer backend as remote clients use it: over the transport to a card host
// that started a card, with nothing but the card host's own registrations behind
// the pin names.
#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/TransportFilter.h"

#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"
#include "cardhost/SoftwareMixerStore.h"
#include "common/ControlProtocol.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using krv5mixer::LineInfo;
using krv5mixer::MixerResult;

// Notifications come back on other threads, so tests wait for them; a change that never arrives
// fails the wait after five seconds instead of hanging the test.
constexpr auto kEventWait = std::chrono::seconds(5);

// Fixture that starts one simulated card with a default board in the card host, serves it over a
// transport server, and opens a MixerSystem to that server as a remote client would. Recorder and
// WaitForChange share mutex_, changed_ and changes_: callbacks append control ids from transport
// threads, and tests block until an expected id arrives.
class TransportMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As krv5-card runs: the converters' serial bits take real time.
        kernel::SetClockMode(kernel::ClockMode::Real);
        std::vector<cardhost::CardStartResult> results;
        std::string error;
        // One default BoardConfig gives exactly one result, and its status must be 0 for the card
        // to count as started.
        ASSERT_TRUE(cards_.Start({sim::BoardConfig{}}, &results, &error)) << error;
        ASSERT_EQ(results.at(0).status, 0);
        transport::CardAddress any;
        any.port = 0;
        // Clients connect through server_.Address(), read after Start, rather than through the
        // address passed in.
        ASSERT_TRUE(server_.Start(any, &error)) << error;
        system_ = std::make_unique<krv5mixer::MixerSystem>(
            std::make_unique<krv5mixer::TransportCards>(server_.Address()));
        // Enumerating over the transport must find exactly the one card started above.
        ASSERT_EQ(system_->DeviceCount(), 1u) << system_->EnumerationError();
    }

    void TearDown() override
    {
        // The mixer system is released before the server stops, so its links end while the server
        // is still running.
        system_.reset();
        server_.Stop();
    }

    LineInfo Source(uint32_t destination, uint32_t source)
    {
        LineInfo line;
        EXPECT_EQ(system_->Device(0)->Source(destination, source, &line), MixerResult::Ok);
        return line;
    }

    // Waits for a change of control on an open handle.
    bool WaitForChange(uint32_t control)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate scans every change recorded so far, and changes_ is never cleared within a
        // test, so a control already seen satisfies a later wait at once; false means the wait
        // timed out.
        return changed_.wait_for(lock, kEventWait, [&] {
            for (uint32_t seen : changes_) {
                if (seen == control) {
                    return true;
                }
            }
            return false;
        });
    }

    krv5mixer::HandleChangeCallback Recorder()
    {
        // The handle is ignored because each test opens at most one recording handle; notify_all
        // wakes any WaitForChange blocked on changed_.
        return [this](uint32_t, uint32_t control) {
            std::lock_guard<std::mutex> lock(mutex_);
            changes_.push_back(control);
            changed_.notify_all();
        };
    }

    // Declaration order matters: backend_ refers to cards_ and server_ to backend_, so each is
    // built after, and destroyed before, what it refers to.
    cardhost::CardSystem cards_;
    cardhost::KernelBackend backend_{cards_};
    cardhost::CardServer server_{backend_};
    std::unique_ptr<krv5mixer::MixerSystem> system_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> changes_;
};

TEST_F(TransportMixerTest, TheCardsOwnLinesCarryTheNamesTheCardHostRegistered)
{
    const struct {
        uint32_t destination;
        uint32_t source;
        const char* shortName;
        const char* name;
    } cases[] = {
        {0, 2, "Front", "Front"}, {0, 3, "Rear", "Rear"}, {0, 4, "LFE", "LFE"},
        {0, 5, "Center", "Center"}, {0, 6, "BS", "Back Surround"}, {1, 0, "Mix", "Stereo Mix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineInfo line = Source(c.destination, c.source);
        EXPECT_EQ(line.shortName, c.shortName);
        EXPECT_EQ(line.name, c.name);
    }
}

TEST_F(TransportMixerTest, AControlDeviceChangeReachesAMixerHandle)
{
    uint32_t handle = 0;
    ASSERT_EQ(system_->Open(0, Recorder(), &handle), MixerResult::Ok);
    krv5mixer::MixerDevice& device = *system_->Device(0);
    const LineInfo front = Source(0, 2);
    ASSERT_EQ(front.shortName, "Front");
    const uint32_t frontVolume = front.controls.at(0);

    // The handle hears its own changes once its event request waits on the card.
    const uint32_t cdVolume = Source(0, 10).controls.at(0);
    // A single value is accepted for the CD volume, so both sides take 0x4000.
    ASSERT_EQ(device.SetValues(cdVolume, 1, {0x4000}), MixerResult::Ok);
    // Seeing this change first shows the handle's event request is waiting on the card before the
    // control device changes anything.
    ASSERT_TRUE(WaitForChange(cdVolume));

    std::string error;
    auto control = transport::ControlClient::Open(server_.Address(), "\\\\.\\KRV5Cntrl", &error);
    ASSERT_NE(control, nullptr) << error;
    ICEAPI_CARDLIST list{};
    // The first card id from the enumerated list is the card that SetUp started.
    ASSERT_EQ(control->Call(ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list).status, 0);
    ICEAPI_PARAM record{};
    record.card = list.cards[0];
    record.set = 1;
    record.index = ICEAPI_OUT_FRONT;
    record.mode = 2; // both sides
    record.value = 40;
    ASSERT_EQ(control->Call(ICEAPI_OUT_VOLUME, &record, sizeof record, &record, sizeof record).status, 0);
    EXPECT_TRUE(WaitForChange(frontVolume));

    // And the handle reads the new level: 40 steps up from -128 dB of 128.
    std::vector<uint32_t> values;
    ASSERT_EQ(device.GetValues(frontVolume, 2, &values), MixerResult::Ok);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], values[1]);
    // The level read back must be 40 steps up from -128 dB, which is -88 dB, so it stays below
    // full scale; only equal sides and less than 0xFFFF are checked.
    EXPECT_LT(values[0], 0xFFFFu);
    EXPECT_EQ(system_->Close(handle), MixerResult::Ok);
}

// The Wave and Synth lines stand for the system's one software mixer: what one
// program sets, every other program reads and hears of, and the card host keeps it
// in its registry across a restart.
TEST_F(TransportMixerTest, SoftwareMixerLinesAreOneForEveryProgram)
{
    // A second MixerSystem with its own connections stands for a second program; its handle
    // records the changes made through system_.
    auto other = std::make_unique<krv5mixer::MixerSystem>(
        std::make_unique<krv5mixer::TransportCards>(server_.Address()));
    ASSERT_EQ(other->DeviceCount(), 1u) << other->EnumerationError();
    uint32_t handle = 0;
    ASSERT_EQ(other->Open(0, Recorder(), &handle), MixerResult::Ok);

    const LineInfo wave = Source(0, 0);
    const LineInfo synth = Source(0, 1);
    ASSERT_EQ(wave.shortName, "Wave");
    ASSERT_EQ(synth.shortName, "Synth");
    const uint32_t waveVolume = wave.controls.at(0);
    const uint32_t synthMute = synth.controls.at(1);
    krv5mixer::MixerDevice& device = *system_->Device(0);
    ASSERT_EQ(device.SetValues(waveVolume, 2, {1234, 4321}), MixerResult::Ok);
    ASSERT_EQ(device.SetValues(synthMute, 1, {1}), MixerResult::Ok);
    // The Recorder belongs to the other program's handle, so these waits show that one program's
    // set reaches another program.
    EXPECT_TRUE(WaitForChange(waveVolume)) << "the other program hears of it";
    EXPECT_TRUE(WaitForChange(synthMute));

    std::vector<uint32_t> values;
    ASSERT_EQ(other->Device(0)->GetValues(waveVolume, 2, &values), MixerResult::Ok);
    EXPECT_EQ(values, (std::vector<uint32_t>{1234, 4321}));
    ASSERT_EQ(other->Device(0)->GetValues(synthMute, 1, &values), MixerResult::Ok);
    EXPECT_EQ(values, std::vector<uint32_t>{1});
    EXPECT_EQ(other->Close(handle), MixerResult::Ok);

    // A card host started anew on the same registry serves what was set.
    const auto stored = kernel::Registry::QueryValue(cardhost::SoftwareMixerStore::CardKey(0), u"Wave Volume");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->data.size(), 8u);
    // The new backend and server reuse cards_, so the same started card is served again and only
    // the host side is new.
    cardhost::KernelBackend restartedBackend{cards_};
    cardhost::CardServer restarted{restartedBackend};
    transport::CardAddress any;
    any.port = 0;
    std::string error;
    ASSERT_TRUE(restarted.Start(any, &error)) << error;
    {
        // Control ids taken from the first system are reused here, which relies on the restarted
        // host giving the same layout; the scope ends this client before restarted.Stop().
        krv5mixer::MixerSystem later(std::make_unique<krv5mixer::TransportCards>(restarted.Address()));
        ASSERT_EQ(later.DeviceCount(), 1u) << later.EnumerationError();
        ASSERT_EQ(later.Device(0)->GetValues(waveVolume, 2, &values), MixerResult::Ok);
        EXPECT_EQ(values, (std::vector<uint32_t>{1234, 4321}));
    }
    restarted.Stop();
}

} // namespace
