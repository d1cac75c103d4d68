// CCoolColorDialog, its name dialog and organizer, run modally in real windows and
// answered from inside their own message loops; the sets live in a key of the test's own.
#include "mixer/toolkit/ColorSetsDialog.h"
#include "mixer/toolkit/CoolColorDialog.h"
#include "mixer/toolkit/tests/ColourSetTestKey.h"
#include "mixer/toolkit/tests/DialogTestSupport.h"
#include "mixer/toolkit/tests/ModalScript.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using toolkittest::Capture;
using toolkittest::ColourSetTestKey;
using toolkittest::MarkedSet;
using toolkittest::ModalScript;
using Dialog = CCoolColorDialog;
using Role = CCoolColorScheme;

// Name of the key holding saved sets, used here to write raw, wrongly sized values that the store
// itself would not produce.
constexpr char kUserSets[] = "User sets";

// ---- What a test reads from the open dialog ----

HWND Item(HWND dialog, UINT id)
{
    // GetDlgItem takes an int, while the dialog's ids are UINT.
    return GetDlgItem(dialog, static_cast<int>(id));
}

// The preset list's item data of each entry, in order.
std::vector<int> PresetItems(HWND dialog)
{
    // Item data, not position, tells the tests which preset an entry is: built-ins use 0 to 8 and
    // saved sets follow them.
    std::vector<int> items;
    const HWND list = Item(dialog, Dialog::kPresetListId);
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        items.push_back(static_cast<int>(SendMessageA(list, CB_GETITEMDATA, index, 0)));
    }
    return items;
}

std::string PresetText(HWND dialog, int index)
{
    // Assumes the entry's text fits in 256 bytes; a shorter text comes back with the zero fill
    // ending it.
    char text[256] = {};
    SendMessageA(Item(dialog, Dialog::kPresetListId), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// The item data of the selected entry, or -1.
int SelectedItem(HWND dialog)
{
    const HWND list = Item(dialog, Dialog::kPresetListId);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected, and that is passed through as -1.
    return index < 0 ? -1 : static_cast<int>(SendMessageA(list, CB_GETITEMDATA, index, 0));
}

// Picks the entry with this item data as the user does.
void Pick(HWND dialog, int item)
{
    const std::vector<int> items = PresetItems(dialog);
    for (size_t index = 0; index < items.size(); ++index) {
        if (items[index] == item) {
            const HWND list = Item(dialog, Dialog::kPresetListId);
            // CB_SETCURSEL does not raise CBN_SELCHANGE by itself, so the notification is sent to
            // the dialog by hand, as a user's choice would send it.
            SendMessageA(list, CB_SETCURSEL, index, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(Dialog::kPresetListId, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            return;
        }
    }
    // Fails the test but carries on, so the expectations that follow report the state left behind.
    ADD_FAILURE() << "no preset item " << item;
}

// The set a skinned window shows: its five chosen colours and render mode.
CoolColorSet ShownBy(HWND window)
{
    // Each slot is asked for by its scheme role through kSchemeIndex, then the render mode is
    // read. Slots left unanswered stay zero.
    CoolColorSet set = {};
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        SendMessageA(window, WM_COOL_GETCOLOR, CoolColorSet::kSchemeIndex[slot],
                     reinterpret_cast<LPARAM>(&set.colours[slot]));
    }
    SendMessageA(window, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&set.renderMode));
    return set;
}

// The colour buttons' swatches and the check box, read back as a set.
CoolColorSet ShownByButtons(HWND dialog)
{
    CoolColorSet set = {};
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        // FromHandlePermanent gives null for a window with no attached CWnd; the slot then holds
        // CLR_INVALID, so the comparison fails instead of crashing.
        const auto* button = static_cast<CCoolColorButton*>(
            CWnd::FromHandlePermanent(Item(dialog, Dialog::kFirstColourId + static_cast<UINT>(slot))));
        set.colours[slot] = button != nullptr ? button->GetSwatchColor() : CLR_INVALID;
    }
    const bool off = SendMessageA(Item(dialog, Dialog::kReflectionsOffId), BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A checked "Reflections off" box maps to render mode 8 and an unchecked one to 9, the two
    // modes the built-ins use.
    set.renderMode = off ? 8 : 9;
    return set;
}

// The dialog as it is on screen now, painted through.
Capture Shot(HWND window)
{
    // Brought to the top and shown, so the capture sees the window uncovered. RDW_UPDATENOW paints
    // it and all its children before the capture is taken.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return Capture(window);
}

// The colour chooser of the swatch buttons, answered by the test.
COLORREF g_chosen = 0;
// Always confirms, handing back whatever the test last put in g_chosen.
BOOL WINAPI ChooseForTest(CHOOSECOLORA* choice)
{
    choice->rgbResult = g_chosen;
    return TRUE;
}

// ---- The fixture ----

class ColourDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkittest::ParkPointer();
        SetWindowTextA(m_opener.window, "Opener");
        // The swatch buttons in the dialog use ChooseForTest until TearDown restores the previous
        // chooser.
        m_previousChooser = CCoolColorButton::SetColorChooser(&ChooseForTest);
    }
    void TearDown() override { CCoolColorButton::SetColorChooser(m_previousChooser); }

    CWnd* Opener() const { return CWnd::FromHandle(m_opener.window); }

    // Shows the dialog modally from the opener; answer runs while it is up and names
    // the button that closes it. DoModal's result.
    INT_PTR Run(Dialog& dialog, const ModalScript::Answer& answer)
    {
        INT_PTR result = -1;
        // DoModal runs inside the body given to While, and answer runs while the dialog is up.
        // result stays -1 if the body never sets it.
        m_script.While(m_opener.window, answer, [&] { result = dialog.DoModal(); });
        return result;
    }

    // The opener shows this set, as the mixer's sheet shows its colours.
    void OpenerShows(const CoolColorSet& set)
    {
        // The dialog reads its starting look from the opener's scheme, so setting the scheme here
        // decides what it opens with.
        m_opener.scheme.SetRenderMode(set.renderMode);
        for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
            m_opener.scheme.SetColor(CoolColorSet::kSchemeIndex[slot], set.colours[slot]);
        }
    }

    ColourSetTestKey m_key;
    toolkittest::SkinnedContainer m_opener;
    ModalScript m_script;
    CCoolColorButton::ColorChooser m_previousChooser = nullptr;
};

// A preset's item data and the set that picking it should produce.
struct BuiltIn {
    int item;
    CoolColorSet set;
};

// The built-in looks: background, text, static controls, peakmeter high, low; render mode.
const BuiltIn kBuiltIns[] = {
    {0, {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, 9}}, // no default stored
    {3, {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, 9}},
    {4, {{0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF}, 9}},
    {5, {{0x4E4E4E, 0xC9C9C9, 0xBABA74, 0xC2C260, 0x616130}, 9}},
    {6, {{0x383838, 0xFFFFFF, 0x404040, 0xAAAAAA, 0x666666}, 8}},
    {7, {{0x626258, 0xC9C9C9, 0xBABA74, 0x0064C8, 0x00FF00}, 9}},
    {8, {{0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00}, 9}},
};

TEST_F(ColourDialogTest, EachBuiltInSetShowsItsColoursAndRenderModeEverywhereAtOnce)
{
    // The dialog reads and writes its sets under the test's own key, so no real stored sets take
    // part.
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    const INT_PTR result = Run(dialog, [&](HWND shown) {
        EXPECT_EQ(ModalScript::Text(shown), "Color Settings");
        // Items 1 and 2 (Random, Windows) are missing from kBuiltIns because their colours are not
        // fixed; tests of their own cover them.
        const std::vector<std::string> names = {"- Default -", "- Random -",  "- Windows -",
                                                "Midnight Blue", "Green",     "Grey 1",
                                                "Black/White",  "Grey 2",     "Hot Metal"};
        for (size_t index = 0; index < names.size(); ++index) {
            EXPECT_EQ(PresetText(shown, static_cast<int>(index)), names[index]);
        }
        for (const BuiltIn& builtIn : kBuiltIns) {
            SCOPED_TRACE(builtIn.item);
            // One pick must reach every place at once: the dialog's current set, the swatches and
            // check box, the dialog's own skin and each of the four demo controls.
            Pick(shown, builtIn.item);
            EXPECT_EQ(dialog.CurrentSet(), builtIn.set);
            EXPECT_EQ(ShownByButtons(shown), builtIn.set) << "swatches and \"Reflections off\"";
            EXPECT_EQ(ShownBy(shown), builtIn.set) << "the dialog";
            for (const UINT demo : {Dialog::kDemoButtonId, Dialog::kDemoCheckId, Dialog::kDemoStaticId,
                                    Dialog::kDemoSliderId}) {
                EXPECT_EQ(ShownBy(Item(shown, demo)), builtIn.set) << "demo control " << demo;
            }
        }
        // Black/White is flat: the dialog's background is its background colour.
        Pick(shown, 6);
        const Capture flat = Shot(shown);
        // A point two pixels in from the left and three above the bottom edge shows the flat
        // background 0x383838. Because the grey has equal parts, its COLORREF value and its RGB
        // reading match.
        EXPECT_EQ(flat.At(2, flat.Height() - 3), RGB(0x38, 0x38, 0x38));
        EXPECT_EQ(ModalScript::Text(shown), "Color Settings") << "the caption is back after the preview";
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(ModalScript::Text(m_opener.window), "Opener") << "the opener's caption is back too";
}

TEST_F(ColourDialogTest, TheDefaultSetStoredForTheProgramIsItemZeroUnlessItIsDamaged)
{
    // A set built by MarkedSet is stored as the program's default, so the test can tell whether
    // the dialog took it.
    const CoolColorSet stored = MarkedSet(0x31, 8);
    struct Case {
        size_t size;
        bool taken;
    };
    // Only the 24-byte value is taken. memcpy copies at most sizeof stored bytes and 0x55 fills
    // the rest, so the 16-byte case holds a cut-off set and the 32-byte case a set followed by
    // padding.
    for (const Case& c : {Case{24, true}, Case{16, false}, Case{32, false}}) {
        SCOPED_TRACE(c.size);
        std::vector<BYTE> bytes(c.size, 0x55);
        std::memcpy(bytes.data(), &stored, std::min(c.size, sizeof stored));
        m_key.WriteRaw("Default sets", CCoolColorSetStore::ProgramName(), bytes);
        const Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
        // The dialog is never shown here: BuiltInSet(0) and CurrentSet can be read straight after
        // construction.
        EXPECT_EQ(dialog.BuiltInSet(0), c.taken ? stored : kBuiltIns[0].set);
        EXPECT_EQ(dialog.CurrentSet(), dialog.BuiltInSet(0));
    }
}

int g_draws = 0;
// Each call returns the next count, kept within 0 to 0x7FFF. Successive draws therefore always
// differ, so two random sets can never come out equal.
int CountingDraw()
{
    return g_draws++ & 0x7FFF;
}

TEST_F(ColourDialogTest, EveryPickOfRandomDrawsANewSetWithReflections)
{
    g_draws = 0;
    // The previous draw function is restored at the end, so other tests keep the usual random
    // source.
    const coolsets::RandomDraw previous = Dialog::SetRandomDraw(&CountingDraw);
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    // Ten draws are expected when the dialog builds its one random set.
    EXPECT_EQ(g_draws, 10) << "the dialog draws one set when it is built";
    const CoolColorSet built = dialog.BuiltInSet(1);
    Run(dialog, [&](HWND shown) {
        Pick(shown, 1);
        const CoolColorSet first = dialog.CurrentSet();
        Pick(shown, 1);
        const CoolColorSet second = dialog.CurrentSet();
        // Each pick of Random draws a new set, so the first pick differs from the set drawn at
        // construction and the second differs from the first.
        EXPECT_NE(first, built);
        EXPECT_NE(second, first);
        EXPECT_EQ(first.renderMode, 9u);
        EXPECT_EQ(second.renderMode, 9u);
        EXPECT_EQ(ShownByButtons(shown), second);
        EXPECT_EQ(ShownBy(Item(shown, Dialog::kDemoStaticId)), second);
        return IDCANCEL;
    });
    Dialog::SetRandomDraw(previous);
}

TEST_F(ColourDialogTest, WindowsTakesTheSystemsColoursAndKeepsTheRenderMode)
{
    // A scheme filled from the system colours, to compare against what the Windows entry produces.
    CCoolColorScheme system;
    system.SetSystemColors();
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    Run(dialog, [&](HWND shown) {
        Pick(shown, 6); // Black/White: flat, and its own peakmeter colours
        // Windows replaces only the three system colours. The render mode 8 and Black/White's
        // peakmeter colours 0xAAAAAA and 0x666666 are kept.
        Pick(shown, 2);
        const CoolColorSet set = dialog.CurrentSet();
        EXPECT_EQ(set.colours[CoolColorSet::kBackground], system.Color(Role::kFace));
        EXPECT_EQ(set.colours[CoolColorSet::kText], system.Color(Role::kText));
        EXPECT_EQ(set.colours[CoolColorSet::kStaticControls], system.Color(Role::kLuminance));
        EXPECT_EQ(set.colours[CoolColorSet::kPeakHigh], 0xAAAAAAu) << "the system has no peakmeter colours";
        EXPECT_EQ(set.colours[CoolColorSet::kPeakLow], 0x666666u);
        EXPECT_EQ(set.renderMode, 8u);
        EXPECT_EQ(ShownByButtons(shown), set);
        // The demo button's shadow role is compared with the system's own shadow colour, showing
        // that it is not computed from the face colour.
        COLORREF shadow = 0;
        SendMessageA(Item(shown, Dialog::kDemoButtonId), WM_COOL_GETCOLOR, Role::kShadow,
                     reinterpret_cast<LPARAM>(&shadow));
        EXPECT_EQ(shadow, GetSysColor(COLOR_BTNSHADOW)) << "the system's own colours, not derived ones";
        return IDCANCEL;
    });
}

TEST_F(ColourDialogTest, TheDialogStartsFromItsOpenersLookAndOkWithoutAChangeKeepsIt)
{
    struct Case {
        CoolColorSet opener;
        int selected; // the preset list's item, -1 for none
    };
    // kBuiltIns[6] is item 8 (Hot Metal) and kBuiltIns[4] is item 6 (Black/White). A MarkedSet
    // matches no preset, so nothing is selected.
    const Case cases[] = {{kBuiltIns[6].set, 8}, {kBuiltIns[4].set, 6}, {MarkedSet(0x77), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        OpenerShows(c.opener);
        Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
        const INT_PTR result = Run(dialog, [&](HWND shown) {
            EXPECT_EQ(SelectedItem(shown), c.selected);
            EXPECT_EQ(ShownByButtons(shown), c.opener);
            EXPECT_EQ(ShownBy(Item(shown, Dialog::kDemoStaticId)), c.opener);
            return IDOK;
        });
        EXPECT_EQ(result, IDOK);
        CoolColorSet chosen = {};
        // After OK with no change, the set handed over equals the opener's look.
        EXPECT_TRUE(dialog.GetColorSet(&chosen));
        EXPECT_EQ(chosen, c.opener);
    }
}

TEST_F(ColourDialogTest, ADialogOpenedFromAPlainWindowShowsTheDefaultSet)
{
    // A plain static control is not a skinned window; the test expects the dialog then to start
    // from preset 0's set.
    const HWND plain = CreateWindowExA(0, "STATIC", "plain", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                       nullptr, nullptr, nullptr);
    Dialog dialog(CWnd::FromHandle(plain), HKEY_CURRENT_USER, m_key.Path());
    INT_PTR result = -1;
    m_script.While(
        plain,
        [&](HWND shown) {
            EXPECT_EQ(SelectedItem(shown), 0);
            EXPECT_EQ(ShownBy(shown), kBuiltIns[0].set);
            return IDCANCEL;
        },
        [&] { result = dialog.DoModal(); });
    EXPECT_EQ(result, IDCANCEL);
    // Destroyed only after the modal loop has ended, so the dialog never outlives its owner.
    DestroyWindow(plain);
}

TEST_F(ColourDialogTest, OkHandsOverTheEditedSetAndCancelLeavesTheOpenerAlone)
{
    OpenerShows(kBuiltIns[6].set); // Hot Metal
    const CoolColorSet openerBefore = ShownBy(m_opener.window);
    for (const int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
        // edited starts as Green (item 4) and is updated in step with each edit the script makes.
        CoolColorSet edited = kBuiltIns[2].set; // Green, then edited
        const INT_PTR result = Run(dialog, [&](HWND shown) {
            Pick(shown, 4);
            g_chosen = RGB(10, 200, 30);
            // Pressing the swatch button reaches ChooseForTest, which confirms with g_chosen, so
            // the static-controls slot becomes that colour.
            ModalScript::Press(shown, Dialog::kFirstColourId + CoolColorSet::kStaticControls);
            edited.colours[CoolColorSet::kStaticControls] = g_chosen;
            // The box is checked before it is pressed, so the dialog reads it as checked when it
            // handles the press.
            SendMessageA(Item(shown, Dialog::kReflectionsOffId), BM_SETCHECK, BST_CHECKED, 0);
            ModalScript::Press(shown, Dialog::kReflectionsOffId);
            edited.renderMode = 8;
            EXPECT_EQ(SelectedItem(shown), -1) << "an edited set is none of the list's";
            return button;
        });
        EXPECT_EQ(result, button);
        CoolColorSet chosen = {};
        EXPECT_TRUE(dialog.GetColorSet(&chosen));
        // After Cancel, GetColorSet still returns true, but what it hands over is not checked.
        if (button == IDOK) {
            EXPECT_EQ(chosen, edited);
        }
        // A null destination makes GetColorSet return false.
        EXPECT_FALSE(dialog.GetColorSet(nullptr));
        // In both cases the opener's look is the same as before the dialog opened.
        EXPECT_EQ(ShownBy(m_opener.window), openerBefore) << "only the opener changes its look";
        EXPECT_EQ(ModalScript::Text(m_opener.window), "Opener");
    }
}

TEST_F(ColourDialogTest, AColourButtonAndReflectionsOffRepaintTheDemoControlsAtOnce)
{
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    Run(dialog, [&](HWND shown) {
        Shot(shown); // on screen and painted: a change shows as a region to repaint
        SendMessageA(Item(shown, Dialog::kReflectionsOffId), BM_SETCHECK, BST_CHECKED, 0);
        ModalScript::Press(shown, Dialog::kReflectionsOffId);
        // Bit 0 of the render mode stands for reflections: turning them off clears it.
        EXPECT_EQ(dialog.CurrentSet().renderMode & 1, 0u);
        g_chosen = RGB(10, 200, 30);
        ModalScript::Press(shown, Dialog::kFirstColourId + CoolColorSet::kStaticControls);
        EXPECT_EQ(dialog.CurrentSet().colours[CoolColorSet::kStaticControls], g_chosen);
        const HWND demo = Item(shown, Dialog::kDemoStaticId);
        EXPECT_EQ(ShownBy(demo), dialog.CurrentSet());
        // A non-zero result means part of the demo still has to be painted, so the change
        // invalidated it right away.
        EXPECT_TRUE(GetUpdateRect(demo, nullptr, FALSE)) << "the demo static repaints";
        Shot(shown);
        // A flat label's face is the static controls' colour.
        const Capture face = Capture(demo);
        // Read after the second Shot has painted the pending region.
        EXPECT_EQ(face.At(4, 4), g_chosen);

        SendMessageA(Item(shown, Dialog::kReflectionsOffId), BM_SETCHECK, BST_UNCHECKED, 0);
        ModalScript::Press(shown, Dialog::kReflectionsOffId);
        // Unchecking the box sets bit 0 again on the demo control.
        EXPECT_EQ(ShownBy(demo).renderMode & 1, 1u);
        return IDCANCEL;
    });
}

TEST_F(ColourDialogTest, SaveAsksForANameAndWritesTheSetUnderIt)
{
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    Run(dialog, [&](HWND shown) {
        Pick(shown, 4); // Green
        // Pressing Save opens the name dialog modally inside the colour dialog's loop; the inner
        // answer runs while that name dialog is up.
        m_script.While(
            shown,
            [&](HWND name) {
                EXPECT_EQ(ModalScript::Text(name), "Save as");
                const HWND edit = GetWindow(name, GW_CHILD) != nullptr
                                      ? FindWindowExA(name, nullptr, "EDIT", nullptr)
                                      : nullptr;
                EXPECT_EQ(ModalScript::Text(edit), "New");
                SetWindowTextA(edit, "");
                // With the edit empty, OK is disabled, and pressing it leaves the name dialog
                // open.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(name, IDOK))) << "no set without a name";
                ModalScript::Press(name, IDOK);
                EXPECT_TRUE(IsWindow(name));
                SetWindowTextA(edit, "Mine");
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(name, IDOK)));
                return IDOK;
            },
            [&] { ModalScript::Press(shown, Dialog::kSaveId); });
        const int selected = SelectedItem(shown);
        // Saved sets get item data from kFirstSavedItem upward, and the new one becomes the
        // selection.
        EXPECT_GE(selected, Dialog::kFirstSavedItem);
        EXPECT_EQ(PresetText(shown, static_cast<int>(SendMessageA(Item(shown, Dialog::kPresetListId),
                                                                  CB_GETCURSEL, 0, 0))),
                  "Mine");
        return IDCANCEL;
    });
    CoolColorSet stored = {};
    ASSERT_TRUE(m_key.Store().Read("Mine", &stored));
    // The set written under the new name is Green's, the one picked before saving.
    EXPECT_EQ(stored, kBuiltIns[2].set);
}

TEST_F(ColourDialogTest, SavingOverAStoredSetAsksFirstAndNoKeepsIt)
{
    struct Case {
        int answer;
        CoolColorSet stored;
    };
    // The typed name "mine" differs from the stored "Mine" only in case, yet it counts as the same
    // name. No keeps the old set; Yes writes Hot Metal over it.
    for (const Case& c : {Case{IDNO, MarkedSet(0x10)}, Case{IDYES, kBuiltIns[6].set}}) {
        SCOPED_TRACE(c.answer);
        m_key.Store().Write("Mine", MarkedSet(0x10));
        Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
        Run(dialog, [&](HWND shown) {
            Pick(shown, 8); // Hot Metal
            m_script.While(
                shown,
                [&](HWND name) {
                    SetWindowTextA(FindWindowExA(name, nullptr, "EDIT", nullptr), "mine");
                    return IDOK;
                },
                [&] {
                    // The overwrite question comes from the Save press inside the name step, so
                    // its answer is set up there, with an empty body of its own.
                    m_script.While(
                        shown,
                        [&](HWND question) {
                            EXPECT_NE(ModalScript::Texts(question).find(
                                          "The color set name 'mine' is already used!\n"
                                          "Do you want to overwrite it?"),
                                      std::string::npos)
                                << ModalScript::Texts(question);
                            return c.answer;
                        },
                        [] {});
                    ModalScript::Press(shown, Dialog::kSaveId);
                });
            return IDCANCEL;
        });
        CoolColorSet stored = {};
        ASSERT_TRUE(m_key.Store().Read("Mine", &stored));
        EXPECT_EQ(stored, c.stored);
        // Either way one saved set remains: no second entry appears under the other spelling.
        EXPECT_EQ(m_key.Store().UserSetNames().size(), 1u);
    }
}

TEST_F(ColourDialogTest, SavedSetsFollowTheBuiltInsAndADamagedOneIsNotApplied)
{
    const CCoolColorSetStore store = m_key.Store();
    store.Write("Good", MarkedSet(0x20));
    // Values of 10 and 30 bytes, neither of which has the size of a stored set.
    m_key.WriteRaw(kUserSets, "Short", std::vector<BYTE>(10, 0x44));
    m_key.WriteRaw(kUserSets, "Long", std::vector<BYTE>(30, 0x44));
    const std::vector<std::string> names = store.UserSetNames();
    // The store lists all three names, damaged ones included.
    ASSERT_EQ(names.size(), 3u);
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    Run(dialog, [&](HWND shown) {
        const std::vector<int> items = PresetItems(shown);
        // Nine built-ins plus three saved sets make 12 entries; any other count stops the script
        // before the indexing below.
        if (items.size() != 12u) {
            ADD_FAILURE() << items.size() << " presets";
            return IDCANCEL;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            // Saved entries follow the built-ins in the store's order, each with item data equal
            // to its position.
            EXPECT_EQ(items[9 + i], static_cast<int>(9 + i));
            EXPECT_EQ(PresetText(shown, static_cast<int>(9 + i)), names[i]);
        }
        const auto itemOf = [&](const std::string& name) {
            // Turns a name into 9 plus its index in the store's list.
            return 9 + static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        Pick(shown, itemOf("Good"));
        EXPECT_EQ(dialog.CurrentSet(), MarkedSet(0x20));
        for (const char* damaged : {"Short", "Long"}) {
            SCOPED_TRACE(damaged);
            // Picking a damaged set raises a warning; after OK, Good stays current, shown and
            // selected.
            m_script.While(
                shown,
                [&](HWND warning) {
                    EXPECT_NE(ModalScript::Texts(warning).find("cannot be read"), std::string::npos);
                    return IDOK;
                },
                [&] { Pick(shown, itemOf(damaged)); });
            EXPECT_EQ(dialog.CurrentSet(), MarkedSet(0x20)) << "the set shown stays";
            EXPECT_EQ(ShownBy(Item(shown, Dialog::kDemoStaticId)), MarkedSet(0x20));
            EXPECT_EQ(SelectedItem(shown), itemOf("Good"));
        }
        return IDCANCEL;
    });
}

// ---- The organizer ----

class OrganizerTest : public ColourDialogTest {
protected:
    // Shows the organizer from the opener; answer runs while it is up.
    INT_PTR RunOrganizer(const ModalScript::Answer& answer)
    {
        // The organizer is built from the colour dialog's template.
        CDialogTemplateBuilder dialogTemplate = Dialog::BuildTemplate();
        CColorSetsDialog organizer(dialogTemplate.GetTemplate(), Opener(), HKEY_CURRENT_USER, m_key.Path());
        INT_PTR result = -1;
        m_script.While(m_opener.window, answer, [&] { result = organizer.DoModal(); });
        return result;
    }

    static HWND List(HWND organizer) { return Item(organizer, CColorSetsDialog::kListId); }

    static std::vector<std::string> Listed(HWND organizer)
    {
        std::vector<std::string> names;
        const int count = ListView_GetItemCount(List(organizer));
        for (int item = 0; item < count; ++item) {
            char text[256] = {};
            ListView_GetItemText(List(organizer), item, 0, text, sizeof text);
            names.emplace_back(text);
        }
        return names;
    }

    // Adds the named row to the selection without clearing others, so calls accumulate into a
    // multiple selection.
    static void Select(HWND organizer, const std::string& name)
    {
        const std::vector<std::string> names = Listed(organizer);
        for (size_t item = 0; item < names.size(); ++item) {
            if (names[item] == name) {
                ListView_SetItemState(List(organizer), static_cast<int>(item), LVIS_SELECTED, LVIS_SELECTED);
            }
        }
    }

    void WriteSets(std::initializer_list<const char*> names) const
    {
        // Marks count up from 1 in the order given, so the first name gets MarkedSet(1).
        BYTE mark = 1;
        for (const char* name : names) {
            m_key.Store().Write(name, MarkedSet(mark++));
        }
    }
};

TEST_F(OrganizerTest, ItListsTheSavedSetsAndOffersRenameAndDeleteOnlyWhenThereAreAny)
{
    // With no saved sets, Rename and Delete are disabled.
    RunOrganizer([&](HWND organizer) {
        EXPECT_EQ(ModalScript::Text(organizer), "Color Sets");
        EXPECT_TRUE(Listed(organizer).empty());
        EXPECT_FALSE(IsWindowEnabled(Item(organizer, CColorSetsDialog::kRenameId)));
        EXPECT_FALSE(IsWindowEnabled(Item(organizer, CColorSetsDialog::kDeleteId)));
        return IDCANCEL;
    });
    WriteSets({"Alpha", "Beta"});
    RunOrganizer([&](HWND organizer) {
        EXPECT_EQ(Listed(organizer), m_key.Store().UserSetNames());
        EXPECT_TRUE(IsWindowEnabled(Item(organizer, CColorSetsDialog::kRenameId)));
        EXPECT_TRUE(IsWindowEnabled(Item(organizer, CColorSetsDialog::kDeleteId)));
        return IDOK;
    });
}

TEST_F(OrganizerTest, DeleteRemovesEverySelectedSetOnlyAfterYes)
{
    struct Case {
        int answer;
        size_t left;
    };
    // No keeps all three sets. Yes removes Alpha and Gamma, leaving one. Beta is never selected,
    // so it remains in both cases.
    for (const Case& c : {Case{IDNO, 3}, Case{IDYES, 1}}) {
        SCOPED_TRACE(c.answer);
        WriteSets({"Alpha", "Beta", "Gamma"});
        RunOrganizer([&](HWND organizer) {
            Select(organizer, "Alpha");
            Select(organizer, "Gamma");
            m_script.While(
                organizer,
                [&](HWND question) {
                    EXPECT_NE(ModalScript::Texts(question).find(
                                  "Are you sure to delete the selected color sets?"),
                              std::string::npos);
                    return c.answer;
                },
                [&] { ModalScript::Press(organizer, CColorSetsDialog::kDeleteId); });
            EXPECT_EQ(Listed(organizer).size(), c.left) << "the list is filled again";
            return IDOK;
        });
        EXPECT_EQ(m_key.Store().UserSetNames().size(), c.left);
        EXPECT_EQ(m_key.Store().Exists("Beta"), true);
    }
}

TEST_F(OrganizerTest, RenameMovesTheSetToTheNewNameAndItsOwnNameChangesNothing)
{
    struct Case {
        const char* to;
        std::vector<std::string> after; // the sets' names, sorted
    };
    const Case cases[] = {
        {"Delta", {"Beta", "Delta"}},
        {"Alpha", {"Alpha", "Beta"}}, // its own name
        {"ALPHA", {"ALPHA", "Beta"}}, // its own name in capitals: the set keeps its colours
        {"Beta", {"Beta"}},           // over another set, without asking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // The store is emptied first, so each case starts from exactly Alpha and Beta.
        for (const std::string& name : m_key.Store().UserSetNames()) {
            m_key.Store().Delete(name);
        }
        WriteSets({"Alpha", "Beta"});
        RunOrganizer([&](HWND organizer) {
            Select(organizer, "Alpha");
            m_script.While(
                organizer,
                [&](HWND name) {
                    const HWND edit = FindWindowExA(name, nullptr, "EDIT", nullptr);
                    EXPECT_EQ(ModalScript::Text(edit), "Alpha");
                    SetWindowTextA(edit, c.to);
                    return IDOK;
                },
                [&] { ModalScript::Press(organizer, CColorSetsDialog::kRenameId); });
            EXPECT_EQ(Listed(organizer), m_key.Store().UserSetNames()) << "the list is filled again";
            return IDOK;
        });
        std::vector<std::string> names = m_key.Store().UserSetNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.after);
        CoolColorSet moved = {};
        // In every case the new name holds Alpha's colours, even when renaming over Beta.
        ASSERT_TRUE(m_key.Store().Read(c.to, &moved));
        EXPECT_EQ(moved, MarkedSet(1)) << "Alpha's colours";
    }
}

TEST_F(ColourDialogTest, OrganizeFillsThePresetListAgainAfterwards)
{
    m_key.Store().Write("Alpha", MarkedSet(1));
    m_key.Store().Write("Beta", MarkedSet(2));
    Dialog dialog(Opener(), HKEY_CURRENT_USER, m_key.Path());
    Run(dialog, [&](HWND shown) {
        // Nine built-ins plus two saved sets make 11 entries; after one set is deleted there are
        // 10, and the survivor sits at position 9.
        EXPECT_EQ(PresetItems(shown).size(), 11u);
        m_script.While(
            shown,
            [&](HWND organizer) {
                // Selects the organizer's first row and answers Yes to the delete question.
                ListView_SetItemState(GetDlgItem(organizer, CColorSetsDialog::kListId), 0, LVIS_SELECTED,
                                      LVIS_SELECTED);
                m_script.While(organizer, [](HWND) { return IDYES; },
                               [&] { ModalScript::Press(organizer, CColorSetsDialog::kDeleteId); });
                return IDOK;
            },
            [&] { ModalScript::Press(shown, Dialog::kOrganizeId); });
        EXPECT_EQ(PresetItems(shown).size(), 10u);
        EXPECT_EQ(PresetText(shown, 9), m_key.Store().UserSetNames().at(0));
        return IDCANCEL;
    });
}

} // namespace
