// The program's registry settings, with every key moved under the test's own key: the
// defaults of a fresh profile, the keys created at start-up, and each value's form.
#include "TestRegistryKey.h"
#include "mixer/app/ControlPanelSettings.h"
#include "mixer/app/RegistryKey.h"

#include <string>

namespace {

// Each test works on its own key; Path gives that key or a path below it.
class ControlPanelSettingsTest : public TestRegistryKey {
protected:
    // The user's and the machine's keys both under the test's key.
    CControlPanelSettings Settings() const
    {
        // The user's and the machine's roots are both HKEY_CURRENT_USER, with the test's key plus
        // a backslash in front of every settings path.
        return CControlPanelSettings(SettingsRoots{HKEY_CURRENT_USER, HKEY_CURRENT_USER, std::string(Path()) + "\\"});
    }
    std::string Under(const char* path) const { return Path(path); }
    CRegistryKey ControlPanelKey() const
    {
        return CRegistryKey(HKEY_CURRENT_USER, Under(RegistryNames::kControlPanelKey).c_str());
    }
};

TEST_F(ControlPanelSettingsTest, AFreshProfileHasTheDefaultsAndTheKeysAfterTheFirstStart)
{
    // The Software level has to exist first, because CreateKeys never creates it, as the next test
    // shows.
    CreateKey(Under("Software"));
    const CControlPanelSettings settings = Settings();
    settings.CreateKeys();
    EXPECT_TRUE(KeyExists(Under("Software\\Halvorn\\Vantrel tundra_harbor\\ControlPanel")));
    EXPECT_TRUE(KeyExists(Under("Software\\Sensaura\\Speaker")));

    const ColourSettings colours = settings.ReadColours();
    // None of these values is stored yet, so each colour read is its default.
    EXPECT_EQ(colours.background, 0x504141u);
    EXPECT_EQ(colours.text, 0xB9B9B9u);
    EXPECT_EQ(colours.luminance, 0xEB786Eu);
    EXPECT_EQ(colours.selectionLow, 0x005AFFu);
    EXPECT_EQ(colours.selectionHigh, 0x00FF00u);
    // The 0x55 start value shows that a failed read leaves the output as it was.
    DWORD value = 0x55;
    EXPECT_FALSE(settings.ReadLanguage(&value)) << "the user's default language stays";
    EXPECT_FALSE(settings.ReadRenderMode(&value)) << "the skin keeps its own mode";
    EXPECT_EQ(value, 0x55u);
    EXPECT_FALSE(settings.HasAutostart("KRV5Mixer")) << "the task-bar box is clear";
    // Same check for a string output: a failed read keeps "kept".
    CString folder = "kept";
    EXPECT_FALSE(settings.ReadInstallFolder(&folder));
    EXPECT_EQ(folder, "kept");
    EXPECT_TRUE(settings.ReadDirectXVersion().IsEmpty());
    const SoundMapperDevices devices = settings.ReadSoundMapper();
    // With nothing stored, both devices read as "Unknown".
    EXPECT_EQ(devices.playback, "Unknown");
    EXPECT_EQ(devices.record, "Unknown");
}

TEST_F(ControlPanelSettingsTest, StartUpCreatesNothingBelowALevelItCannotOpen)
{
    // Nothing below Software appears while Software is missing.
    Settings().CreateKeys();
    EXPECT_FALSE(KeyExists(Under("Software"))) << "the Software key itself is never created";

    CreateKey(Under("Software\\Halvorn"));
    // Once a level under Software exists, both settings keys appear, including the speaker key on
    // a separate branch.
    Settings().CreateKeys();
    EXPECT_TRUE(KeyExists(Under("Software\\Halvorn\\Vantrel tundra_harbor\\ControlPanel")));
    EXPECT_TRUE(KeyExists(Under("Software\\Sensaura\\Speaker")));
}

TEST_F(ControlPanelSettingsTest, TheLanguageLastChosenIsKept)
{
    const CControlPanelSettings settings = Settings();
    ASSERT_TRUE(settings.WriteLanguage(1031));
    DWORD language = 0;
    ASSERT_TRUE(settings.ReadLanguage(&language));
    EXPECT_EQ(language, 1031u);
    DWORD type = 0;
    std::string data;
    // Checks the stored type, not just the round trip.
    ASSERT_TRUE(RawValue(Under(RegistryNames::kControlPanelKey), "Language", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(ControlPanelSettingsTest, ColoursAreStoredByNameAndEachMissingOneKeepsItsDefault)
{
    const CControlPanelSettings settings = Settings();
    // Only one colour is stored by hand, so the others keep their defaults.
    ASSERT_TRUE(ControlPanelKey().WriteDword("ColText", 0x123456));
    ColourSettings colours = settings.ReadColours();
    EXPECT_EQ(colours.text, 0x123456u);
    EXPECT_EQ(colours.background, 0x504141u);
    EXPECT_EQ(colours.selectionHigh, 0x00FF00u);

    // In the order background, text, luminance, selectionLow, selectionHigh, matching the value
    // names checked below.
    colours = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F};
    ASSERT_TRUE(settings.WriteColours(colours));
    const struct {
        const char* name;
        DWORD value;
    } stored[] = {{"ColBgrd", 0x010203}, {"ColText", 0x040506}, {"ColLum", 0x070809},
                  {"ColSelLow", 0x0A0B0C}, {"ColSelHi", 0x0D0E0F}};
    for (const auto& value : stored) {
        DWORD read = 0;
        EXPECT_TRUE(ControlPanelKey().ReadDword(value.name, &read)) << value.name;
        EXPECT_EQ(read, value.value) << value.name;
    }
}

TEST_F(ControlPanelSettingsTest, TheRenderModeIsStoredAndReadWithBitThreeSet)
{
    const CControlPanelSettings settings = Settings();
    // Mode 2 is stored as 10, that is 2 with bit three (8) added.
    ASSERT_TRUE(settings.WriteRenderMode(2));
    DWORD stored = 0;
    ASSERT_TRUE(ControlPanelKey().ReadDword("RenderMode", &stored));
    EXPECT_EQ(stored, 10u);
    DWORD mode = 0;
    ASSERT_TRUE(settings.ReadRenderMode(&mode));
    EXPECT_EQ(mode, 10u);

    // A value of 1 written without the bit still reads as 9, since the bit is added on reading.
    ASSERT_TRUE(ControlPanelKey().WriteDword("RenderMode", 1)); // stored without the bit by another hand
    ASSERT_TRUE(settings.ReadRenderMode(&mode));
    EXPECT_EQ(mode, 9u);
}

TEST_F(ControlPanelSettingsTest, AutostartIsTheRunValueThatStartsTheProgramMinimizedFromItsQuotedPath)
{
    const CControlPanelSettings settings = Settings();
    // The Run value's data is the quoted folder and program name followed by " /minimize".
    ASSERT_TRUE(settings.WriteAutostart("C:\\Program Files\\Vantrel", "KRV5Mixer"));
    EXPECT_TRUE(settings.HasAutostart("KRV5Mixer"));
    EXPECT_FALSE(settings.HasAutostart("Other"));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(RawValue(Under(RegistryNames::kRunKey), "KRV5Mixer", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    const std::string command = "\"C:\\Program Files\\Vantrel\\KRV5Mixer.exe\" /minimize";
    // WriteString stores the terminating zero, so the raw data ends with it.
    EXPECT_EQ(data, command + '\0') << "the path quoted, as it holds a space";

    EXPECT_TRUE(settings.RemoveAutostart("KRV5Mixer"));
    EXPECT_FALSE(settings.HasAutostart("KRV5Mixer"));
    // A second removal fails because the value is already gone, and a null folder writes nothing.
    EXPECT_FALSE(settings.RemoveAutostart("KRV5Mixer"));
    EXPECT_FALSE(settings.WriteAutostart(nullptr, "KRV5Mixer"));
}

TEST_F(ControlPanelSettingsTest, AnAutostartCommandLongerThanTheProgramReadsIsNone)
{
    // With quotes, backslash, program name, ".exe" and " /minimize" the command is 526 bytes plus
    // its zero, which is over the 512-byte read buffer.
    const std::string folder(500, 'x');
    ASSERT_TRUE(Settings().WriteAutostart(folder.c_str(), "KRV5Mixer"));
    EXPECT_FALSE(Settings().HasAutostart("KRV5Mixer")) << "more than 512 bytes";
}

TEST_F(ControlPanelSettingsTest, ReadsTheValuesOtherSoftwareOwns)
{
    // Each size counts the text's terminating zero, for example 11 for the ten-character path.
    SetRaw(Under(RegistryNames::kAppPathsKey), "Path", REG_SZ, "C:\\Vantrel", 11);
    SetRaw(Under(RegistryNames::kDirectXKey), "Version", REG_SZ, "4.09.00.0904", 13);
    SetRaw(Under(RegistryNames::kSoundMapperKey), "Playback", REG_SZ, "Vantrel Wave", 13);
    const CControlPanelSettings settings = Settings();

    CString folder;
    ASSERT_TRUE(settings.ReadInstallFolder(&folder));
    EXPECT_EQ(folder, "C:\\Vantrel");
    EXPECT_EQ(settings.ReadDirectXVersion(), "4.09.00.0904");
    SoundMapperDevices devices = settings.ReadSoundMapper();
    // A playback device alone is not enough; both must be present before either is reported.
    EXPECT_EQ(devices.playback, "Unknown") << "without a record device both are unknown";
    EXPECT_EQ(devices.record, "Unknown");

    SetRaw(Under(RegistryNames::kSoundMapperKey), "Record", REG_SZ, "Vantrel Record", 15);
    devices = settings.ReadSoundMapper();
    EXPECT_EQ(devices.playback, "Vantrel Wave");
    EXPECT_EQ(devices.record, "Vantrel Record");

    const DWORD number = 5;
    // The same value stored as a DWORD is not read as a folder.
    SetRaw(Under(RegistryNames::kAppPathsKey), "Path", REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(settings.ReadInstallFolder(&folder)) << "a folder is text";
}

TEST_F(ControlPanelSettingsTest, TheSpeakerConfigurationIsWrittenWhereTheKeyIsMissing)
{
    // The speaker key does not exist beforehand; the write creates it.
    ASSERT_TRUE(Settings().WriteSpeakerChannelConfig(0x3F));
    DWORD config = 0;
    ASSERT_TRUE(CRegistryKey(HKEY_CURRENT_USER, Under(RegistryNames::kSensauraSpeakerKey).c_str())
                    .ReadDword("ChannelConfig", &config));
    EXPECT_EQ(config, 0x3Fu);
}

} // namespace
