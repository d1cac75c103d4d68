/*
 * Builds the scripted devices, stubs for card settings and speakers, the rig that wires fakes into
 * a CKRV5Mixer, and a temporary-file wrapper for settings-file tests. ModelRig takes raw pointers
 * to the fake mixer and window before handing their ownership to the model, so a test can script
 * and inspect them while the model lives. TextFile::Contents reads the whole file and then puts
 * the position back where it was.
 */
#include "mixer/model/tests/ModelFixture.h"

namespace krv5model::test {

// Returns the card first and the other device second. In each line brace the fourth control field
// is the item count. Saved counts follow (uniform ? 1 : 2 channels) × (multiple ? items : 1), so
// Recording Source gives 1×4 = 4 values and Record Mixer gives 2×3 = 6.
std::vector<FakeDevice> ScriptedDevices()
{
    FakeDevice other;
    other.name = "Other Mixer";
    other.mid = 2;
    other.pid = 7;
    other.destinations = {FakeDestination{{0x70, "Out", "Out", 2, {{0x71, kVolume, 0, 0, "Volume"}}}, {}}};

    FakeDestination master{{0x10, "Master", "Master Volume", 2,
                            {{kMasterVolume, kVolume, 0, 0, "Volume"},
                             {kMasterMute, kMute, 0, 0, "Mute"},
                             {kMasterMeter, kPeakMeter, 0, 0, "Peak"}}},
                           {}};
    master.sources = {
        FakeLine{0x11, "Wave", "Wave", 2, {{kWaveVolume, kVolume, 0, 0, "Wave Volume"},
                                          {kWaveMute, kMute, kControlUniform, 0, "Wave Mute"}}},
        FakeLine{0x12, "NA", "Not here", 2, {{kHiddenSourceVolume, kVolume, 0, 0, "Volume"}}},
        FakeLine{0x13, "CD", "CD Audio", 2, {{kCdVolume, kVolume, 0, 0, "CD Volume"},
                                            {kCdUnknownType, 0x12345678, 0, 0, "Custom"},
                                            {kCdNoType, 0, 0, 0, "Nothing"}}},
    };
    FakeDestination record{{0x20, "Rec", "Recording Control", 2,
                            {{kRecordSource, kMux, kControlUniform | kControlMultiple, 4, "Recording Source"},
                             {kRecordMixer, kMixerSelect, kControlMultiple, 3, "Record Mixer"}}},
                           {}};
    FakeDestination hidden{{0x30, "NA", "Hidden", 2, {{kHiddenDestinationVolume, kVolume, 0, 0, "Volume"}}},
                           {FakeLine{0x31, "Src", "Source", 2,
                                     {{kHiddenDestinationSourceVolume, kVolume, 0, 0, "Volume"}}}}};
    FakeDevice card;
    card.destinations = {master, record, hidden};
    return {card, other};
}

// Indexes `values` by the setting's enum value with no range check. A set copies the value in and
// counts it in `sets`, and every call reports success.
bool CardSettingsStub::GetSet(CardSetting setting, uint32_t* value, bool set)
{
    uint32_t& slot = values[static_cast<int>(setting)];
    if (set) {
        slot = *value;
        ++sets;
    } else {
        *value = slot;
    }
    return true;
}

ModelRig::ModelRig(std::vector<FakeDevice> devices)
{
    // The raw pointers are taken before the moves, and they stay valid because the model then owns
    // both objects.
    auto fakeMixer = std::make_unique<FakeMixerInterface>(std::move(devices));
    auto fakeWindow = std::make_unique<FakeWindow>();
    mixer = fakeMixer.get();
    window = fakeWindow.get();
    // `model` is declared last in ModelRig, so it is destroyed before the messages, card and
    // speakers whose addresses it is given here.
    model = std::make_unique<CKRV5Mixer>(std::move(fakeMixer), std::move(fakeWindow),
                                         std::make_unique<RecordedMessages>(&messages), &card, &speakers);
}

TextFile::TextFile(const std::string& text) : file_(std::tmpfile())
{
    std::fputs(text.c_str(), file_);
    std::rewind(file_);
}

TextFile::~TextFile()
{
    std::fclose(file_);
}

// Flushing first makes pending writes visible to the reads. Restoring the saved offset with fseek
// also clears the end-of-file flag, so a test can keep reading or writing where it was.
std::string TextFile::Contents() const
{
    std::fflush(file_);
    const long at = std::ftell(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fseek(file_, at, SEEK_SET);
    return text;
}

} // namespace krv5model::test
