// CBoundControlLink: the link a mixer-bound window contains, handing the link's
// operations to the window that owns it. The model keeps a pointer to this member,
// so the window object must outlive its registration (it unregisters on destroy).
#pragma once

#include "mixer/controls/MixerControlLink.h"

namespace krv5controls {

template <class Owner>
class CBoundControlLink final : public CMixerControlLink {
public:
    explicit CBoundControlLink(Owner& owner) : m_owner(owner) {}
    CBoundControlLink(Owner& owner, krv5model::CMixerModel* model, uint32_t lineId,
                      uint32_t controlId)
        : CMixerControlLink(model, lineId, controlId), m_owner(owner)
    {
    }

    void OnControlChange(uint32_t controlId, uint32_t refreshInfo) override
    {
        m_owner.OnControlChange(controlId, refreshInfo);
    }
    bool Update(bool fromMixer) override { return m_owner.Update(fromMixer); }
    bool Init() override { return m_owner.Init(); }

    // What the owner's Init and OnControlChange use.
    using CMixerControlLink::ControlDisabled;
    using CMixerControlLink::RefreshControlInfo;
    using CMixerControlLink::RegisterWithControl;

private:
    Owner& m_owner;
};

} // namespace krv5controls
