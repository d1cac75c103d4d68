// The DirectSound defaults reach the matching media device's key, under Wine through
// a device the test makes (a root-enumerated media device with the card's hardware id)
// and removes again.
#include "mixer/app/DirectSoundDefaults.h"
#include "mixer/app/tests/TestMediaDevice.h"

#include <gtest/gtest.h>

#include <setupapi.h>

#include <optional>
#include <string>

namespace {

constexpr char kCardId[] = "PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C";

TEST(DirectSoundDefaults, TheMatchingDeviceGetsAccelerationAndPresence)
{
    TestMediaDevice card(kCardId);
    ASSERT_TRUE(card.Registered()) << GetLastError();
    EXPECT_TRUE(SetDirectSoundDefaults("PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C", 0, 1));
    EXPECT_EQ(card.Read("DirectSound\\Mixer Defaults", "Acceleration"), 0u);
    EXPECT_EQ(card.Read("DirectSound\\Device Presence", "VxD"), 1u);
    EXPECT_EQ(card.Read("DirectSound\\Device Presence", "WDM"), 1u);
    // Every start writes them again.
    EXPECT_TRUE(SetDirectSoundDefaults("SUBSYS_11457A2C", 3, 0));
    EXPECT_EQ(card.Read("DirectSound\\Mixer Defaults", "Acceleration"), 3u);
    EXPECT_EQ(card.Read("DirectSound\\Device Presence", "WDM"), 0u);
}

TEST(DirectSoundDefaults, NoMatchingDeviceChangesNothing)
{
    TestMediaDevice other("PCI\\VEN_1412&DEV_1724&SUBSYS_11477A2C"); // the 5.1 board
    ASSERT_TRUE(other.Registered());
    EXPECT_FALSE(SetDirectSoundDefaults("SUBSYS_11457A2C", 0, 1));
    EXPECT_EQ(other.Read("DirectSound\\Mixer Defaults", "Acceleration"), std::nullopt);
}

} // namespace
