// CMixerButton: a skinned check box bound to a boolean mixer control (a mute) or to
// one item of a multi-item control (a source selector). It shows the device's value,
// writes its own state when clicked, and tells its parent of every change of the
// bound control with a WM_NOTIFY.
#pragma once

#include "mixer/controls/BoundControlLink.h"
#include "mixer/toolkit/CoolButton.h"

#include <windows.h>

#include <cstdint>

class CMixerButton : public CCoolButton {
    DECLARE_DYNAMIC(CMixerButton)
public:
    // The code of the WM_NOTIFY sent after a change of the bound control; also the
    // message's first parameter.
    static constexpr UINT kControlChangedCode = static_cast<UINT>(-990);

    // What the parent receives with kControlChangedCode.
    struct NotifyRecord {
        NMHDR header;
        WORD lineId;
        DWORD controlId;
    };

    CMixerButton();
    // itemCount 0: a boolean control; else the item of a multi-item control shown.
    CMixerButton(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId,
                 uint32_t itemCount, uint32_t itemIndex);
    ~CMixerButton() override = default;
    CMixerButton(const CMixerButton&) = delete;
    CMixerButton& operator=(const CMixerButton&) = delete;

    // Pages binding to a selector's item set it before Bind.
    void SetItem(uint32_t itemCount, uint32_t itemIndex);
    uint32_t ItemCount() const { return m_itemCount; }
    uint32_t ItemIndex() const { return m_itemIndex; }

    // Leaves the control bound before, then Init for the new one.
    bool Bind(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId)
    {
        return m_link.Bind(model, lineId, controlId);
    }
    krv5controls::CMixerControlLink& Link() { return m_link; }

    // Registers with the control, takes its caption and enabled state, shows its value.
    bool Init();
    // fromMixer: show the device's value; else write the check state. False without a
    // window or a model, or when the device's values could not be read.
    bool Update(bool fromMixer);
    void OnControlChange(uint32_t controlId, uint32_t refreshInfo);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg BOOL OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    void ShowCaption();
    void FollowDisabledBit();
    void NotifyParent();

    krv5controls::CBoundControlLink<CMixerButton> m_link;
    uint32_t m_itemCount = 0;
    uint32_t m_itemIndex = 0;
    NotifyRecord m_record{};
};
