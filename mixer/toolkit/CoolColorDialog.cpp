/*
 * Shows a modal colour-settings dialog that edits one colour set, m_current, and previews it live
 * on the dialog's own skinned controls. The in-memory template holds only OK and Cancel;
 * OnInitDialog creates the rest at fixed pixel positions and then resizes the dialog. m_builtIn
 * keeps the fixed presets, a stored default, a random set and the system's colours. The preset
 * combo box lists these followed by the saved sets, each entry tagged with its item number.
 * Choosing a preset, a swatch colour or the reflections checkbox changes m_current, which goes out
 * through Preview (WM_COOL_SETCOLOR and WM_COOL_SETRENDERMODE sent to the dialog) and back into
 * the controls through ShowCurrentSet. After the combo box is filled, SelectMatchingSet marks the
 * entry that matches the current look; GetColorSet answers m_current.
 */
#include "mixer/toolkit/CoolColorDialog.h"

#include "mixer/toolkit/ColorSetNameDialog.h"
#include "mixer/toolkit/ColorSetsDialog.h"
#include "mixer/toolkit/CoolDialogLayout.h"
#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/WinApp.h"

#include <commctrl.h>

#include <ctime>
#include <random>

namespace {

using Scheme = CCoolColorScheme;

// The layout in pixels: two columns of group boxes, OK and Cancel below them.
constexpr int kMargin = 8;
constexpr int kGroupPadding = 10;
constexpr int kGroupCaption = 22; // from a group's top to its first control
constexpr int kSettingsWidth = 210;
constexpr int kDemoWidth = 190;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 28;
constexpr int kCheckHeight = 20;
constexpr int kPresetDropHeight = 240;
constexpr int kGroupTop = kMargin;
// Worked values: the first row is at 8 + 22 = 30 and the first colour row at 30 + 2 × 32 = 94.
// With five slots the checkbox row is at 94 + 140 = 234 and the groups end at 234 + 20 + 10 = 264.
// The demo column runs from 226 to 416.
constexpr int kFirstRow = kGroupTop + kGroupCaption;
constexpr int kFirstColourRow = kFirstRow + 2 * (kRowHeight + kMargin);
constexpr int kCheckRow = kFirstColourRow + CoolColorSet::kSlotCount * kRowStep;
constexpr int kGroupBottom = kCheckRow + kCheckHeight + kGroupPadding;
constexpr int kSettingsLeft = kMargin;
constexpr int kDemoLeft = kSettingsLeft + kSettingsWidth + kMargin;
constexpr int kDemoRight = kDemoLeft + kDemoWidth;

constexpr const char* kColourNames[CoolColorSet::kSlotCount] = {
    "Background", "Text", "Static controls", "Peakmeter high", "Peakmeter low"};

// The dialog's own generator: seeded once from the time, so every pick draws anew.
int DrawFromClock()
{
    // The static is seeded once, on the first call, from the square of the current time in
    // seconds; later calls keep drawing from the same sequence.
    static std::minstd_rand generator = [] {
        const auto seconds = static_cast<unsigned long>(std::time(nullptr));
        return std::minstd_rand(static_cast<std::minstd_rand::result_type>(seconds * seconds));
    }();
    // Keeps fifteen bits from above the lowest eight, so a draw is in 0..32767.
    return static_cast<int>((generator() >> 8) & 0x7FFF);
}

// Used by every random set the dialog draws; SetRandomDraw swaps it, and null restores the
// clock-seeded draw.
coolsets::RandomDraw g_draw = &DrawFromClock;

CRect Inner(int left, int width, int top, int height)
{
    // Indents a control by the group padding on both sides of its column; top and height are used
    // as given.
    return CRect(left + kGroupPadding, top, left + width - kGroupPadding, top + height);
}

bool SameLook(const CoolColorSet& a, const CoolColorSet& b)
{
    CoolColorSet shownA = a;
    CoolColorSet shownB = b;
    // Both render modes are passed through ShownRenderMode before comparing, so two sets that
    // differ only in modes it maps to the same value count as one look.
    shownA.renderMode = CoolColorSet::ShownRenderMode(a.renderMode);
    shownB.renderMode = CoolColorSet::ShownRenderMode(b.renderMode);
    return shownA == shownB;
}

} // namespace

IMPLEMENT_DYNAMIC(CCoolColorDialog, CCoolDialog)

BEGIN_MESSAGE_MAP(CCoolColorDialog, CCoolDialog)
    ON_CONTROL(CBN_SELCHANGE, CCoolColorDialog::kPresetListId, OnPresetChanged)
    ON_BN_CLICKED(CCoolColorDialog::kSaveId, OnSave)
    ON_BN_CLICKED(CCoolColorDialog::kOrganizeId, OnOrganize)
    ON_BN_CLICKED(CCoolColorDialog::kReflectionsOffId, OnReflectionsOff)
    ON_BN_CLICKED(CCoolColorDialog::kFirstColourId + CoolColorSet::kBackground, OnBackgroundPicked)
    ON_BN_CLICKED(CCoolColorDialog::kFirstColourId + CoolColorSet::kText, OnTextPicked)
    ON_BN_CLICKED(CCoolColorDialog::kFirstColourId + CoolColorSet::kStaticControls, OnStaticControlsPicked)
    ON_BN_CLICKED(CCoolColorDialog::kFirstColourId + CoolColorSet::kPeakHigh, OnPeakHighPicked)
    ON_BN_CLICKED(CCoolColorDialog::kFirstColourId + CoolColorSet::kPeakLow, OnPeakLowPicked)
END_MESSAGE_MAP()

CCoolColorDialog::CCoolColorDialog(CWnd* pParentWnd, HKEY root, LPCSTR path)
    : CCoolDialog(pParentWnd), m_store(root, path), m_template(BuildTemplate())
{
    // Must run before m_current is taken, since a stored default replaces the fixed default item.
    BuildBuiltInSets();
    m_current = m_builtIn[coolsets::kDefaultItem];
}

CDialogTemplateBuilder CCoolColorDialog::BuildTemplate()
{
    // The size in dialog units is only a starting size; PlaceButtonsAndFit later resizes the
    // dialog in pixels to fit both columns.
    CDialogTemplateBuilder builder(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, {0, 0, 184, 30},
                                   "Color Settings");
    builder.SetFont(11, "Arial");
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    builder.AddItem(CDialogTemplateBuilder::Button, IDOK, button | BS_DEFPUSHBUTTON, {8, 8, 80, 14}, "OK");
    builder.AddItem(CDialogTemplateBuilder::Button, IDCANCEL, button | BS_PUSHBUTTON, {96, 8, 80, 14},
                    "Cancel");
    return builder;
}

coolsets::RandomDraw CCoolColorDialog::SetRandomDraw(coolsets::RandomDraw draw)
{
    const coolsets::RandomDraw previous = g_draw;
    g_draw = draw != nullptr ? draw : &DrawFromClock;
    return previous;
}

void CCoolColorDialog::BuildBuiltInSets()
{
    for (int item = 0; item < coolsets::kBuiltInCount; ++item) {
        m_builtIn[item] = coolsets::FixedSet(item);
    }
    CoolColorSet stored = {};
    // A stored default replaces the fixed one, and it has to be read before the system set below
    // takes its render mode from the default item.
    if (m_store.ReadDefault(CCoolColorSetStore::ProgramName(), &stored)) {
        m_builtIn[coolsets::kDefaultItem] = stored;
    }
    m_builtIn[coolsets::kRandomItem] = coolsets::RandomSet(g_draw);
    m_builtIn[coolsets::kWindowsItem] =
        coolsets::SystemSet(m_builtIn[coolsets::kDefaultItem].renderMode);
}

INT_PTR CCoolColorDialog::DoModal()
{
    // The dialog is created from the built template and not from a resource, so this must come
    // before the base DoModal.
    InitModalIndirect(Template(), m_pParentWnd);
    return CCoolDialog::DoModal();
}

BOOL CCoolColorDialog::GetColorSet(CoolColorSet* destination) const
{
    if (destination == nullptr) {
        return FALSE;
    }
    *destination = m_current;
    return TRUE;
}

// ---- Initialisation ----

BOOL CCoolColorDialog::OnInitDialog()
{
    // The base handler comes first; after it, the controls are created, then the combo box is
    // filled, m_current is chosen, and the matching preset is selected last.
    CCoolDialog::OnInitDialog();
    SetWindowText("Color Settings");
    CreateControls();
    m_demoSlider.SetRange(0, 100);
    m_demoSlider.SetSelection(0, 100);
    m_demoSlider.SetTicFreq(10);
    m_demoSlider.SetPos(60);
    m_demoCheck.SetCheck(BST_CHECKED);
    FillPresetList();
    TakeStartingSet();
    SelectMatchingSet();
    return TRUE;
}

void CCoolColorDialog::CreateControls()
{
    // ICC_BAR_CLASSES registers the trackbar class, which CreateDemoColumn needs before it can
    // create the slider.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    CreateSettingsColumn();
    CreateDemoColumn();
    PlaceButtonsAndFit();
}

void CCoolColorDialog::CreateSettingsColumn()
{
    using coollayout::CreateControl;
    const CRect group(kSettingsLeft, kGroupTop, kSettingsLeft + kSettingsWidth, kGroupBottom);
    CreateControl(m_settingsGroup, *this, "BUTTON", "Color Settings", BS_GROUPBOX, group, kSettingsGroupId);
    // For a drop-down list the height sets how tall the open list can be; the closed box stays one
    // row high.
    CreateControl(m_presets, *this, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                  Inner(kSettingsLeft, kSettingsWidth, kFirstRow, kPresetDropHeight), kPresetListId);

    const CRect row = Inner(kSettingsLeft, kSettingsWidth, kFirstRow + kRowHeight + kMargin, kRowHeight);
    // The inner row is 210 − 20 = 190 wide, so each of the two buttons is (190 − 8) / 2 = 91 wide,
    // leaving the margin between them.
    const int half = (row.Width() - kMargin) / 2;
    CreateControl(m_save, *this, "BUTTON", "Save", WS_TABSTOP | BS_PUSHBUTTON,
                  CRect(row.left, row.top, row.left + half, row.bottom), kSaveId);
    CreateControl(m_organize, *this, "BUTTON", "Organize", WS_TABSTOP | BS_PUSHBUTTON,
                  CRect(row.right - half, row.top, row.right, row.bottom), kOrganizeId);

    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        // The caption on the left, the swatch a square on the right.
        CreateControl(m_colours[slot], *this, "BUTTON", kColourNames[slot],
                      WS_TABSTOP | BS_PUSHBUTTON | BS_LEFT,
                      Inner(kSettingsLeft, kSettingsWidth, kFirstColourRow + slot * kRowStep, kRowHeight),
                      kFirstColourId + static_cast<UINT>(slot));
    }
    CreateControl(m_reflectionsOff, *this, "BUTTON", "Reflections off", WS_TABSTOP | BS_AUTOCHECKBOX,
                  Inner(kSettingsLeft, kSettingsWidth, kCheckRow, kCheckHeight), kReflectionsOffId);
}

void CCoolColorDialog::CreateDemoColumn()
{
    using coollayout::CreateControl;
    const CRect group(kDemoLeft, kGroupTop, kDemoRight, kGroupBottom);
    CreateControl(m_demoGroup, *this, "BUTTON", "Demo Controls", BS_GROUPBOX, group, kDemoGroupId);
    int top = kFirstRow;
    CreateControl(m_demoButton, *this, "BUTTON", "Demo Button", WS_TABSTOP | BS_PUSHBUTTON,
                  Inner(kDemoLeft, kDemoWidth, top, kRowHeight), kDemoButtonId);
    top += kRowHeight + kMargin;
    CreateControl(m_demoCheck, *this, "BUTTON", "Demo Checkbox", WS_TABSTOP | BS_AUTOCHECKBOX,
                  Inner(kDemoLeft, kDemoWidth, top, kCheckHeight), kDemoCheckId);
    top += kCheckHeight + kMargin + 4;
    constexpr int kSliderHeight = 40;
    // Works out to top 94 and height 264 − 10 − 40 − 8 − 94 = 112, so the slider runs from 214
    // down to 254, one padding above the group bottom.
    const int staticHeight = kGroupBottom - kGroupPadding - kSliderHeight - kMargin - top;
    CreateControl(m_demoStatic, *this, "STATIC", "Demo Static", SS_CENTER | SS_CENTERIMAGE,
                  Inner(kDemoLeft, kDemoWidth, top, staticHeight), kDemoStaticId);
    top += staticHeight + kMargin;
    CreateControl(m_demoSlider, *this, TRACKBAR_CLASSA, "",
                  WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_ENABLESELRANGE,
                  Inner(kDemoLeft, kDemoWidth, top, kSliderHeight), kDemoSliderId);
}

void CCoolColorDialog::PlaceButtonsAndFit()
{
    // OK and Cancel keep the template's size, right-aligned below both columns.
    CRect ok = coollayout::ControlRect(m_hWnd, IDOK);
    CRect cancel = coollayout::ControlRect(m_hWnd, IDCANCEL);
    const int top = kGroupBottom + kMargin + 2;
    // Cancel's right edge lines up with the demo column at 416 and its top at 264 + 10 = 274; OK
    // goes one margin to its left.
    cancel.OffsetRect(kDemoRight - cancel.right, top - cancel.top);
    ok.OffsetRect(cancel.left - kMargin - ok.right, top - ok.top);
    coollayout::MoveControl(m_hWnd, IDOK, ok);
    coollayout::MoveControl(m_hWnd, IDCANCEL, cancel);
    coollayout::ButtonsLast(m_hWnd);
    coollayout::FitAndCentre(m_hWnd, kDemoRight + kMargin, cancel.bottom + kMargin);
}

void CCoolColorDialog::TakeStartingSet()
{
    // The dialog starts from the look its opener shows, so that OK without a change
    // keeps that look; an opener without a skin leaves the default set.
    const HWND opener = OpeningWindow();
    DWORD mode = 0;
    // A nonzero reply to WM_COOL_GETRENDERMODE marks a skinned opener, whose scheme then supplies
    // the starting set.
    if (opener != nullptr &&
        ::SendMessageA(opener, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)) != 0) {
        m_current = CoolColorSet::FromScheme(Scheme());
    }
    m_current.renderMode = CoolColorSet::ShownRenderMode(m_current.renderMode);
    // Derived colours on first, so that the colours set next bring theirs along.
    Scheme().SetRenderMode(m_current.renderMode);
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        Scheme().SetColor(CoolColorSet::kSchemeIndex[slot], m_current.colours[slot]);
    }
    CoolPassSchemeOn(m_hWnd, Scheme());
    ShowCurrentSet();
}

// ---- The preset list ----

void CCoolColorDialog::FillPresetList()
{
    m_presets.ResetContent();
    for (int item = 0; item < coolsets::kBuiltInCount; ++item) {
        // The item data holds the built-in index; saved sets follow it starting at
        // kFirstSavedItem. The combo box has no CBS_SORT, so entries stay in the order they are
        // added.
        m_presets.SetItemData(m_presets.AddString(coolsets::BuiltInName(item)), static_cast<DWORD_PTR>(item));
    }
    int item = kFirstSavedItem;
    for (const std::string& name : m_store.UserSetNames()) {
        m_presets.SetItemData(m_presets.AddString(name.c_str()), static_cast<DWORD_PTR>(item++));
    }
}

std::string CCoolColorDialog::PresetText(int index) const
{
    const int length = m_presets.GetLBTextLen(index);
    // A failed length query returns a negative value and gives an empty name.
    if (length < 0) {
        return {};
    }
    // One more character for the terminator that GetLBText writes, trimmed off afterwards.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    m_presets.GetLBText(index, text.data());
    text.resize(static_cast<size_t>(length));
    return text;
}

void CCoolColorDialog::SelectSavedSet(const std::string& name)
{
    for (int index = 0; index < m_presets.GetCount(); ++index) {
        // Only saved entries are compared, and case is ignored, so a saved name never selects a
        // built-in entry that has the same text.
        if (static_cast<int>(m_presets.GetItemData(index)) >= kFirstSavedItem &&
            ::lstrcmpiA(PresetText(index).c_str(), name.c_str()) == 0) {
            m_presets.SetCurSel(index);
            return;
        }
    }
}

void CCoolColorDialog::SelectMatchingSet()
{
    // The first entry that gives the current look; the random and the system's sets
    // name no fixed look. None matches an edited set.
    for (int index = 0; index < m_presets.GetCount(); ++index) {
        const int item = static_cast<int>(m_presets.GetItemData(index));
        CoolColorSet set = {};
        if (item == coolsets::kRandomItem || item == coolsets::kWindowsItem) {
            continue;
        }
        if (item < kFirstSavedItem) {
            set = m_builtIn[item];
        } else if (!m_store.Read(PresetText(index), &set)) {
            continue;
        }
        if (SameLook(set, m_current)) {
            m_presets.SetCurSel(index);
            return;
        }
    }
    // No match clears the selection, so an edited set shows no preset name.
    m_presets.SetCurSel(-1);
}

void CCoolColorDialog::OnPresetChanged()
{
    const int index = m_presets.GetCurSel();
    if (index < 0) {
        return;
    }
    const int item = static_cast<int>(m_presets.GetItemData(index));
    if (item >= kFirstSavedItem) {
        const std::string name = PresetText(index);
        CoolColorSet set = {};
        if (m_store.Read(name, &set)) {
            ApplySet(set);
        } else {
            Ask("The color set '" + name + "' cannot be read.", MB_OK | MB_ICONEXCLAMATION);
            // After a failed read, the list is moved back to the entry that matches the unchanged
            // current look.
            SelectMatchingSet();
        }
    } else if (item == coolsets::kRandomItem) {
        // Each time the random entry is chosen, a new set is drawn.
        m_builtIn[item] = coolsets::RandomSet(g_draw);
        ApplySet(m_builtIn[item]);
    } else if (item == coolsets::kWindowsItem) {
        ApplySystemColours();
    } else {
        ApplySet(m_builtIn[item]);
    }
}

// ---- Showing a set ----

void CCoolColorDialog::ApplySet(const CoolColorSet& set)
{
    m_current = set;
    m_current.renderMode = CoolColorSet::ShownRenderMode(set.renderMode);
    // Derived colours on first, so that the colours the preview sends bring theirs along.
    Scheme().SetRenderMode(m_current.renderMode);
    // Without a window there are no controls to preview on, so the colours go straight into the
    // scheme.
    if (m_hWnd == nullptr) {
        for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
            Scheme().SetColor(CoolColorSet::kSchemeIndex[slot], m_current.colours[slot]);
        }
        return;
    }
    Preview();
    ShowCurrentSet();
}

void CCoolColorDialog::ApplySystemColours()
{
    Scheme().SetSystemColors();
    const DWORD mode = m_current.renderMode;
    m_current = CoolColorSet::FromScheme(Scheme());
    // The system's colours are kept as the Windows entry so that this entry holds the last system
    // set that was shown.
    m_current.renderMode = mode; // the system has colours, no render mode
    m_builtIn[coolsets::kWindowsItem] = m_current;
    Preview();
    ShowCurrentSet();
}

void CCoolColorDialog::OnColourPicked(int slot)
{
    // The button has already stored the chosen colour before its BN_CLICKED arrives here, so the
    // swatch holds the new value.
    m_current.colours[slot] = m_colours[slot].GetSwatchColor();
    ShowCurrentSet();
    Preview();
    SelectMatchingSet();
}

void CCoolColorDialog::OnBackgroundPicked() { OnColourPicked(CoolColorSet::kBackground); }
void CCoolColorDialog::OnTextPicked() { OnColourPicked(CoolColorSet::kText); }
void CCoolColorDialog::OnStaticControlsPicked() { OnColourPicked(CoolColorSet::kStaticControls); }
void CCoolColorDialog::OnPeakHighPicked() { OnColourPicked(CoolColorSet::kPeakHigh); }
void CCoolColorDialog::OnPeakLowPicked() { OnColourPicked(CoolColorSet::kPeakLow); }

void CCoolColorDialog::OnReflectionsOff()
{
    // Raised text is always cleared; only the reflections bit follows the checkbox.
    DWORD mode = Scheme().RenderMode() & ~Scheme::kRenderRaisedText;
    if (m_reflectionsOff.GetCheck() == BST_CHECKED) {
        mode &= ~Scheme::kRenderReflections;
    } else {
        mode |= Scheme::kRenderReflections;
    }
    m_current.renderMode = mode;
    // Sent to the dialog itself so that the new mode reaches its controls in the same way Preview
    // does.
    SendMessage(WM_COOL_SETRENDERMODE, 0, static_cast<LPARAM>(mode));
    SelectMatchingSet();
}

HWND CCoolColorDialog::MainWindow() const
{
    const CWinApp* app = AfxGetApp();
    // Prefers the application's main window; without one, it uses the top-level window of the
    // opener.
    if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->GetSafeHwnd() != nullptr) {
        return app->m_pMainWnd->GetSafeHwnd();
    }
    const HWND opener = OpeningWindow();
    return opener != nullptr ? ::GetAncestor(opener, GA_ROOT) : nullptr;
}

void CCoolColorDialog::Preview()
{
    // The captions tell that the skin is being redrawn, which can take a moment.
    HWND main = MainWindow();
    // When the dialog is itself the main window, its caption is handled only once.
    if (main == m_hWnd) {
        main = nullptr;
    }
    const std::string dialogText = coollayout::WindowText(m_hWnd);
    const std::string mainText = coollayout::WindowText(main);
    std::string working = "Working ";
    const auto tell = [&] {
        ::SetWindowTextA(m_hWnd, working.c_str());
        if (main != nullptr) {
            ::SetWindowTextA(main, working.c_str());
        }
    };
    tell();
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        working += "...";
        tell();
        const int index = CoolColorSet::kSchemeIndex[slot];
        COLORREF shown = 0;
        // The dialog is asked for the colour it now shows, so only changed slots are sent and
        // repainted.
        SendMessage(WM_COOL_GETCOLOR, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&shown));
        if (shown != m_current.colours[slot]) {
            // One repaint for the whole change, not one per control.
            ::LockWindowUpdate(m_hWnd);
            SendMessage(WM_COOL_SETCOLOR, static_cast<WPARAM>(index),
                        static_cast<LPARAM>(m_current.colours[slot]));
            ::LockWindowUpdate(nullptr);
        }
    }
    working += "...";
    tell();
    // Passes the whole scheme on to the controls and repaints them.
    SendMessage(WM_COOL_SETRENDERMODE, 0, static_cast<LPARAM>(m_current.renderMode));
    ::SetWindowTextA(m_hWnd, dialogText.c_str());
    if (main != nullptr) {
        ::SetWindowTextA(main, mainText.c_str());
    }
}

void CCoolColorDialog::ShowCurrentSet()
{
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        m_colours[slot].SetSwatchColor(m_current.colours[slot]);
    }
    // The checkbox reads "Reflections off", so it is checked when the set has no reflections.
    m_reflectionsOff.SetCheck(m_current.Reflections() ? BST_UNCHECKED : BST_CHECKED);
}

// ---- Saving and organizing ----

int CCoolColorDialog::Ask(const std::string& text, UINT type) const
{
    return ::MessageBoxA(m_hWnd, text.c_str(), "Color Settings", type);
}

void CCoolColorDialog::OnSave()
{
    CColorSetNameDialog ask(Template(), this);
    if (ask.DoModal() != IDOK) {
        return;
    }
    const std::string& name = ask.Name();
    // An existing name is overwritten only when the answer is Yes; any other answer stops the
    // save.
    if (m_store.Exists(name) &&
        Ask("The color set name '" + name + "' is already used!\nDo you want to overwrite it?",
            MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    if (!m_store.Write(name, m_current)) {
        Ask("The color set '" + name + "' cannot be saved.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The combo box is rebuilt, so the new name appears before it is selected.
    FillPresetList();
    SelectSavedSet(name);
}

void CCoolColorDialog::OnOrganize()
{
    CColorSetsDialog organizer(Template(), this, m_store.Key().GetRoot(), m_store.Key().GetPath().c_str());
    organizer.DoModal();
    // The organizer may have renamed or deleted saved sets, so the list is rebuilt and the
    // matching entry is selected again.
    FillPresetList();
    SelectMatchingSet();
}
