/*
 * Binds a skinned check box to a mixer control through m_link, which forwards the model's calls to
 * Init, Update and OnControlChange. Creating the window runs Init, which registers with the
 * control, sets the caption and enabled state, and reads the value. A click writes the check state
 * back. Each change the model reports for the bound control rereads the value and then sends the
 * parent a WM_NOTIFY. Destroying the window unregisters first, so the model stops calling this
 * button.
 */
#include "mixer/controls/MixerButton.h"

#include "mixer/controls/MixerButtonValues.h"

IMPLEMENT_DYNAMIC(CMixerButton, CCoolButton)

BEGIN_MESSAGE_MAP(CMixerButton, CCoolButton)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CMixerButton::CMixerButton() : m_link(*this) {}

// Binds at construction; nothing is read until Init runs on window creation.
CMixerButton::CMixerButton(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId,
                           uint32_t itemCount, uint32_t itemIndex)
    : m_link(*this, model, lineId, controlId), m_itemCount(itemCount), m_itemIndex(itemIndex)
{
}

// Only stores the values; the caption and check state change at the next Init or Update.
void CMixerButton::SetItem(uint32_t itemCount, uint32_t itemIndex)
{
    m_itemCount = itemCount;
    m_itemIndex = itemIndex;
}

bool CMixerButton::Init()
{
    if (!m_link.RegisterWithControl()) {
        return false;
    }
    // Init may run before the window exists; then the caption and enabled state wait, and Update
    // returns false.
    if (m_hWnd != nullptr) {
        ShowCaption();
        FollowDisabledBit();
    }
    return Update(true);
}

bool CMixerButton::Update(bool fromMixer)
{
    krv5model::CMixerModel* const model = m_link.Model();
    if (m_hWnd == nullptr || model == nullptr) {
        return false;
    }
    if (fromMixer) {
        // An empty result means the device's values could not be read.
        const std::optional<bool> checked =
            krv5controls::ReadButtonCheck(*model, m_link.ControlId(), m_itemCount, m_itemIndex);
        if (!checked) {
            return false; // the check state stays as it was
        }
        SetCheck(*checked ? BST_CHECKED : BST_UNCHECKED);
        return true;
    }
    const bool written = krv5controls::WriteButtonCheck(*model, m_link.ControlInfo(), m_itemCount,
                                                        m_itemIndex, GetCheck() == BST_CHECKED);
    // A refused write of a boolean is not reported: the next change shows the device.
    return m_itemCount == 0 || written;
}

void CMixerButton::OnControlChange(uint32_t controlId, uint32_t refreshInfo)
{
    // Changes of other controls are ignored.
    if (controlId != m_link.ControlId()) {
        return;
    }
    Update(true);
    // Only when refreshInfo is 1 is the control's info reread, and only a successful reread
    // applies the disabled bit again.
    if (refreshInfo == 1 && m_link.RefreshControlInfo() && m_hWnd != nullptr) {
        FollowDisabledBit();
    }
    // The parent is told after the new value is shown, so it sees the updated check state.
    if (m_hWnd != nullptr) {
        NotifyParent();
    }
}

void CMixerButton::ShowCaption()
{
    const krv5model::MIXERCONTROLA& info = m_link.ControlInfo();
    // A boolean control shows its short name.
    if (m_itemCount == 0) {
        ::SetWindowTextA(m_hWnd, info.szShortName);
        return;
    }
    krv5model::MIXERCONTROLDETAILS* texts = nullptr;
    if (!m_link.Model()->FindListText(m_link.ControlId(), &texts) || texts == nullptr ||
        texts->paDetails == nullptr) {
        return; // no list texts: the caption stays
    }
    // The list holds one entry per channel and item, or one per channel without items. For
    // example, 2 channels and 3 items give 6 entries; an index of 6 or more leaves the caption as
    // it was.
    const uint32_t entries = texts->cChannels * (texts->cMultipleItems != 0 ? texts->cMultipleItems : 1);
    if (m_itemIndex < entries) {
        const auto* list = static_cast<const krv5model::MIXERCONTROLDETAILS_LISTTEXTA*>(texts->paDetails);
        ::SetWindowTextA(m_hWnd, list[m_itemIndex].szName);
    }
}

void CMixerButton::FollowDisabledBit()
{
    const BOOL enable = m_link.ControlDisabled() ? FALSE : TRUE;
    // Both sides are reduced to true or false because IsWindowEnabled may return any nonzero
    // value. EnableWindow is called only on a real change.
    if ((::IsWindowEnabled(m_hWnd) != FALSE) != (enable != FALSE)) {
        ::EnableWindow(m_hWnd, enable);
    }
}

void CMixerButton::NotifyParent()
{
    // The record is a member that is refilled on each change. The line id is cast down to WORD to
    // fit it.
    m_record.header.hwndFrom = m_hWnd;
    m_record.header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    m_record.header.code = kControlChangedCode;
    m_record.lineId = static_cast<WORD>(m_link.LineId());
    m_record.controlId = m_link.ControlId();
    ::SendMessageA(::GetParent(m_hWnd), WM_NOTIFY, static_cast<WPARAM>(kControlChangedCode),
                   reinterpret_cast<LPARAM>(&m_record));
}

int CMixerButton::OnCreate(LPCREATESTRUCT create)
{
    // If the base fails, creation fails without binding. Init's result is ignored, so a failed
    // binding still leaves a window.
    if (CCoolButton::OnCreate(create) == -1) {
        return -1;
    }
    Init();
    return 0;
}

void CMixerButton::OnDestroy()
{
    // The link is unregistered before the base destroys the window, so the model no longer calls
    // into this button.
    m_link.Unregister();
    CCoolButton::OnDestroy();
}

BOOL CMixerButton::OnClicked()
{
    // The write happens here, in the reflected handler, before the parent handles the same click.
    Update(false);
    return FALSE; // the parent hears the click too
}
