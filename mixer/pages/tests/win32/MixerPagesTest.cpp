// The mixer-bound pages in real windows over a scripted card: which line each column
// binds to on either board with 3D sound off or on at start, the columns a smaller
// device cannot serve, the Record page's buttons against the selector's item order,
// and a language change that relabels without rebinding.
#include "mixer/app/LanguageMessages.h"
#include "mixer/model/tests/ModelFixture.h"
#include "mixer/pages/KRV5PagePlayback.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/KRV5PageRecord.h"
#include "mixer/pages/KRV5PageSources.h"
#include "mixer/pages/tests/win32/PageHostStub.h"
#include "mixer/pages/tests/win32/PageSheet.h"
#include "mixer/resources/Resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pagetest {
namespace {

using namespace krv5model::test;

constexpr uint16_t kBoard51 = 0x1147;
constexpr uint16_t kBoard71 = 0x1145;

// Ids of the scripted card: the master line and playback source s, each with a
// volume (control 0) and a mute (control 1); the record selector and its sources.
constexpr uint32_t kMasterLine = 0x100;
constexpr uint32_t PlaybackLine(int source) { return source < 0 ? kMasterLine : 0x101 + source; }
// Each line gets its own block of 0x10 ids: the master's volume is 0x1000, and source 2's volume
// is 0x1030 with its mute at 0x1031.
constexpr uint32_t PlaybackVolume(int source) { return 0x1000 + 0x10 * (source + 1); }
constexpr uint32_t PlaybackMute(int source) { return PlaybackVolume(source) + 1; }
constexpr uint32_t kRecordLine = 0x200;
constexpr uint32_t kSelector = 0x2000;
// Record source r's volume is 0x2010 + 0x10 * r: 0x2010 for Stereo Mix and 0x2060 for CD Audio.
constexpr uint32_t RecordVolume(int source) { return 0x2010 + 0x10 * source; }
constexpr uint32_t kDigitalSourceType = 0x1001;
// The order here is the selector's item order when it is not reversed and the order of the record
// destination's source lines.
const char* const kRecordSources[] = {"Stereo Mix", "SPDIF In", "Microphone", "Aux", "Line In", "CD Audio"};
constexpr int kSpdifSource = 1;

// Each playback source is named "Source s" and has a volume and a mute control, which are the two
// controls ExpectColumns looks for.
FakeLine PlaybackSource(int source)
{
    const std::string name = "Source " + std::to_string(source);
    return {PlaybackLine(source), name, name, 2,
            {{PlaybackVolume(source), kVolume, 0, 0, name + " Volume"}, {PlaybackMute(source), kMute, 0, 0, "Mute"}}};
}

// playbackSources lines in the playback destination (13: the 7.1 board with 3D on);
// the selector lists its items in source order or reversed.
std::vector<FakeDevice> PageCard(int playbackSources, bool reversedItems = false)
{
    // The master line is the destination line itself, and the playback sources hang under it.
    FakeDestination playback{PlaybackSource(-1), {}};
    playback.shortName = "Master";
    for (int s = 0; s < playbackSources; ++s) {
        playback.sources.push_back(PlaybackSource(s));
    }
    std::vector<std::string> items(std::begin(kRecordSources), std::end(kRecordSources));
    if (reversedItems) {
        // Reversing only the item names, not the source lines, makes it possible to test that
        // buttons find their item by name and not by position.
        std::reverse(items.begin(), items.end());
    }
    // The selector is a uniform, multiple-choice mux with six items, one value per item, as the
    // Values checks below read back.
    FakeDestination record{{kRecordLine, "Rec", "Recording Control", 2,
                            {{kSelector, kMux, krv5model::kControlUniform | krv5model::kControlMultiple, 6,
                              "Recording Source", items}}},
                           {}};
    for (int r = 0; r < 6; ++r) {
        // Record lines get ids 0x201 to 0x206 in source order, whatever the item order is.
        FakeLine line{0x201u + r, kRecordSources[r], kRecordSources[r], 2, {}};
        if (r == kSpdifSource) {
            // The SPDIF input is marked digital and has only a mute, so the Record page gets no
            // volume control for it and must leave its strip unbound.
            line.componentType = kDigitalSourceType;
            line.controls = {{0x2F00, kMute, 0, 0, "SPDIF Mute"}};
        } else {
            line.controls = {{RecordVolume(r), kVolume, 0, 0, "Volume"}};
        }
        record.sources.push_back(line);
    }
    // A single device with two destinations: playback first, record second.
    FakeDevice card;
    card.destinations = {playback, record};
    return {card};
}

class MixerPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pages build tab and trackbar controls, whose window classes must be registered
        // before any page is created.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        ::SetCursorPos(1270, 1010); // no hover
    }
    void Open(std::vector<FakeDevice> devices)
    {
        // Each call replaces the rig, destroying the previous model, so every case in a loop
        // starts with fresh values and write counts.
        rig = std::make_unique<ModelRig>(std::move(devices));
        ASSERT_TRUE(rig->OpenCard());
    }

    // Made first, so that it outlives the pages registered with it.
    std::unique_ptr<ModelRig> rig;
};

// Column i of a strip page is bound to playback source sources[i] (-1 the master
// line), or disabled where the entry is kDisabled.
constexpr int kDisabled = 99;

void ExpectColumns(const CWnd& page, const std::vector<int>& sources, const char* muteText = "Mute")
{
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "column " << i);
        const int id = static_cast<int>(i);
        // Strip, mute and label ids are consecutive per column, starting from their own base ids.
        CMixerSliderEx* strip = StripAt(page, IDC_COLUMN_STRIP + id);
        CMixerButton* mute = ButtonAt(page, IDC_COLUMN_MUTE + id);
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(mute, nullptr);
        ASSERT_NE(LabelAt(page, IDC_COLUMN_LABEL + id), nullptr);
        if (sources[i] == kDisabled) {
            // A disabled column has no model in its links and all three of its controls are greyed
            // out.
            EXPECT_EQ(strip->Link().Model(), nullptr);
            EXPECT_EQ(mute->Link().Model(), nullptr);
            EXPECT_FALSE(EnabledItem(page, IDC_COLUMN_STRIP + id));
            EXPECT_FALSE(EnabledItem(page, IDC_COLUMN_MUTE + id));
            EXPECT_FALSE(EnabledItem(page, IDC_COLUMN_LABEL + id));
            continue;
        }
        EXPECT_EQ(strip->Link().LineId(), PlaybackLine(sources[i]));
        EXPECT_EQ(strip->Link().ControlId(), PlaybackVolume(sources[i]));
        EXPECT_NE(strip->VolumeSlider(), nullptr) << "the strip placed its sliders";
        EXPECT_EQ(mute->Link().LineId(), PlaybackLine(sources[i]));
        EXPECT_EQ(mute->Link().ControlId(), PlaybackMute(sources[i]));
        EXPECT_TRUE(EnabledItem(page, IDC_COLUMN_STRIP + id));
        EXPECT_EQ(TextOf(page, IDC_COLUMN_MUTE + id), muteText);
    }
    // The id just past the last expected column must have no window, so a page with extra columns
    // fails.
    EXPECT_EQ(::GetDlgItem(page.m_hWnd, IDC_COLUMN_STRIP + static_cast<int>(sources.size())), nullptr)
        << "no more columns than rows";
}

std::vector<std::string> Labels(const CWnd& page, size_t columns)
{
    std::vector<std::string> labels;
    for (size_t i = 0; i < columns; ++i) {
        // The labels are read from the windows, so they show what the page set and not what the
        // resources hold.
        labels.push_back(TextOf(page, IDC_COLUMN_LABEL + static_cast<int>(i)));
    }
    return labels;
}

TEST_F(MixerPagesTest, EachBoardAndStartUp3dModeBindsTheColumnsToItsLines)
{
    struct Case {
        uint16_t board;
        uint32_t sound3d;
        std::vector<int> playback;
        std::vector<int> sources;
    };
    // Take the 5.1 board with 3D off: the playback columns bind master, 2, 3, 5, 4, so Center
    // comes from source 5 before LFE from source 4. With 3D on every source index is 2 higher, and
    // the 7.1 board's Sources page starts its last four columns one index higher than the 5.1
    // board's.
    const Case cases[] = {
        {kBoard51, 0, {-1, 2, 3, 5, 4}, {0, 1, 7, 8, 9, 6}},
        {kBoard51, 1, {-1, 4, 5, 7, 6}, {0, 1, 9, 10, 11, 8}},
        {kBoard71, 0, {-1, 2, 3, 5, 4, 6}, {0, 1, 8, 9, 10, 7}},
        {kBoard71, 1, {-1, 4, 5, 7, 6, 8}, {0, 1, 10, 11, 12, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.board << " 3D " << c.sound3d);
        // Thirteen sources, indices 0 to 12, cover the highest index any case binds, which is 12
        // for the 7.1 board with 3D on.
        Open(PageCard(13));
        // The host stub gives the pages the board and 3D mode they read when they build their
        // columns, so it is made before either sheet.
        const PageHostStub host(c.board, c.sound3d);
        std::unique_ptr<CKRV5StripPage> playback;
        if (c.board == kBoard71) {
            playback = std::make_unique<CKRV5PagePlayback7_1>(rig->model.get());
        } else {
            playback = std::make_unique<CKRV5PagePlayback>(rig->model.get());
        }
        CKRV5PageSources sources(rig->model.get());
        {
            const PageSheet sheet(*playback);
            ExpectColumns(*playback, c.playback);
            EXPECT_EQ(TextOf(*playback, IDC_PLAYBACK_GROUP), "Playback");
            std::vector<std::string> names = {"Master", "Front", "Rear", "Center", "LFE"};
            if (c.board == kBoard71) {
                names.push_back("BS");
            }
            EXPECT_EQ(Labels(*playback, names.size()), names);
        }
        const PageSheet sheet(sources);
        ExpectColumns(sources, c.sources);
        EXPECT_EQ(TextOf(sources, IDC_SOURCES_GROUP), "Sources");
        EXPECT_EQ(Labels(sources, 6), (std::vector<std::string>{"Wave", "Synth", "Aux", "Line", "CD", "Mic"}));
    }
}

TEST_F(MixerPagesTest, ADeviceWithFourPlaybackSourcesDisablesTheColumnsItCannotServe)
{
    Open(PageCard(4));
    const PageHostStub host(kBoard51, 0);
    CKRV5PagePlayback playback(rig->model.get());
    CKRV5PageSources sources(rig->model.get());
    {
        const PageSheet sheet(playback);
        // With only sources 0 to 3, the Center and LFE columns, which need sources 5 and 4, have
        // nothing to bind to.
        ExpectColumns(playback, {-1, 2, 3, kDisabled, kDisabled});
        EXPECT_EQ(TextOf(playback, IDC_COLUMN_LABEL + 3), "Center") << "a disabled column keeps its name";
    }
    const PageSheet sheet(sources);
    // The Sources page's last four columns need sources 7 to 9 and 6, all beyond the four that
    // exist.
    ExpectColumns(sources, {0, 1, kDisabled, kDisabled, kDisabled, kDisabled});
}

TEST_F(MixerPagesTest, EachRecordButtonSelectsTheItemNamedLikeItsSource)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "items in reverse source order" : "items in source order");
        Open(PageCard(11, reversed));
        const PageHostStub host(kBoard71, 0);
        CKRV5PageRecord page(rig->model.get());
        const PageSheet sheet(page);
        std::vector<std::string> texts;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "column " << i);
            CMixerButton* select = ButtonAt(page, IDC_COLUMN_SELECT + i);
            ASSERT_NE(select, nullptr);
            // A button's item index follows its source's name: in the reversed list column i names
            // item 5 - i.
            EXPECT_EQ(select->ItemIndex(), static_cast<uint32_t>(reversed ? 5 - i : i));
            EXPECT_EQ(select->ItemCount(), 6u);
            EXPECT_EQ(select->Link().ControlId(), kSelector);
            EXPECT_EQ(select->Link().LineId(), kRecordLine);
            texts.push_back(TextOf(page, IDC_COLUMN_SELECT + i));
            CMixerSliderEx* strip = StripAt(page, IDC_COLUMN_STRIP + i);
            ASSERT_NE(strip, nullptr);
            if (i == kSpdifSource) {
                EXPECT_EQ(strip->Link().Model(), nullptr) << "a digital source has no strip";
                EXPECT_FALSE(EnabledItem(page, IDC_COLUMN_STRIP + i));
            } else {
                EXPECT_EQ(strip->Link().ControlId(), RecordVolume(i));
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"Mix", "SPDIF", "Mic", "Aux", "Line", "CD"}));
        EXPECT_EQ(TextOf(page, IDC_RECORD_GROUP), "Record");

        // Choosing the microphone writes its item alone, wherever the selector lists it.
        ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_COLUMN_SELECT + 2), BM_CLICK, 0, 0);
        // PumpPending runs the messages the click posted, so the write has reached the fake mixer
        // before its values are read.
        PumpPending();
        std::vector<uint32_t> selected(6, 0);
        // Microphone is item 2 in source order and item 3 when reversed; only that item is 1 and
        // every other item is 0.
        selected[reversed ? 3 : 2] = 1;
        EXPECT_EQ(rig->mixer->Values(kSelector), selected);
        // The SPDIF input selects without a strip.
        ::SendMessageA(::GetDlgItem(page.m_hWnd, IDC_COLUMN_SELECT + kSpdifSource), BM_CLICK, 0, 0);
        PumpPending();
        selected.assign(6, 0);
        // SPDIF In is item 1, or item 4 when reversed, and clicking it clears the microphone's
        // item.
        selected[reversed ? 4 : 1] = 1;
        EXPECT_EQ(rig->mixer->Values(kSelector), selected);
    }
}

TEST_F(MixerPagesTest, ALanguageChangeRelabelsColumnsAndButtonsWithoutRebinding)
{
    constexpr LCID kItalian = 1040;
    Open(PageCard(11));
    krv5model::MixerControlRecord* front = nullptr;
    ASSERT_TRUE(rig->model->FindControl(PlaybackVolume(2), &front));
    // With 32 steps and both channels at full volume, the slider's positions run from 0 at the top
    // to 31 at the bottom.
    front->info.Metrics.cSteps = 32;
    rig->mixer->Values(PlaybackVolume(2)) = {65535, 65535};
    PageHostStub host(kBoard71, 0);
    CKRV5PagePlayback7_1 playback(rig->model.get());
    CKRV5PageRecord record(rig->model.get());
    const PageSheet playbackSheet(playback);
    const PageSheet recordSheet(record, 400, 40);
    // The write count is taken after both sheets are up, so writes made while building them are
    // not counted.
    const int writes = rig->mixer->Writes(PlaybackVolume(2));
    const CAudioSlider* volume = StripAt(playback, IDC_COLUMN_STRIP + 1)->VolumeSlider();
    ASSERT_EQ(volume->GetPos(), 0) << "loudest: the top";

    ASSERT_TRUE(host.MutableLanguages().SetLanguage(kItalian));
    // Both pages handle the message and return 0.
    EXPECT_EQ(::SendMessageA(playback.m_hWnd, WM_LANGUAGE_CHANGED, kItalian, 0), 0);
    EXPECT_EQ(::SendMessageA(record.m_hWnd, WM_LANGUAGE_CHANGED, kItalian, 0), 0);

    EXPECT_EQ(Labels(playback, 6),
              (std::vector<std::string>{"Master", "Anter.", "Poster.", "Centro", "Sub", "BS"}));
    // The mute buttons take the shared mute text, not a text looked up by their own control id.
    EXPECT_EQ(TextOf(playback, IDC_COLUMN_MUTE), "Muto") << "not the text of its own id";
    EXPECT_EQ(TextOf(playback, IDC_COLUMN_MUTE + 5), "Muto");
    EXPECT_EQ(TextOf(playback, IDC_PLAYBACK_GROUP), "Master");
    EXPECT_EQ(TextOf(record, IDC_RECORD_GROUP), "Registrazione");
    EXPECT_EQ(TextOf(record, IDC_COLUMN_SELECT + 4), "Linea") << "control 1020: not the 3D group's text";

    // Still bound, still registered: the device's change moves the front strip, and
    // nothing was written.
    ExpectColumns(playback, {-1, 2, 3, 5, 4, 6}, "Muto");
    // The record buttons keep the item indexes they had before the language change.
    EXPECT_EQ(ButtonAt(record, IDC_COLUMN_SELECT + 3)->ItemIndex(), 3u);
    rig->mixer->Values(PlaybackVolume(2)) = {0, 0};
    EXPECT_TRUE(rig->model->NotifyObservers(PlaybackVolume(2), 0));
    // The device's change to 0 reaches the slider through the model's observers and moves it to
    // the bottom, step 31.
    EXPECT_EQ(volume->GetPos(), 31) << "silent: the bottom";
    // Neither relabelling nor the observed change wrote anything back to the device.
    EXPECT_EQ(rig->mixer->Writes(PlaybackVolume(2)), writes);
}

} // namespace
} // namespace pagetest
