// CMixerControlLink: what ties an on-screen control to one control of the mixer
// model. It registers with the model as the control's observer and translates
// between the control's visual state and the control's values; each bound control
// contains one, and the model keeps a pointer to the link, never to the control.
#pragma once

#include "mixer/model/MixerModel.h"
#include "mixer/model/MixerObserver.h"

#include <cstdint>

namespace krv5controls {

class CMixerControlLink : public krv5model::IMixerObserver {
public:
    CMixerControlLink() = default;
    CMixerControlLink(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId)
        : m_lineId(lineId), m_controlId(controlId), m_model(model)
    {
    }
    virtual ~CMixerControlLink() { Unregister(); }
    CMixerControlLink(const CMixerControlLink&) = delete;
    CMixerControlLink& operator=(const CMixerControlLink&) = delete;

    // Moves the registration to another control: leaves the old one, stores the new
    // ids and model, then Init.
    bool Bind(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId);
    // Leaves the model (the control's window is going); the ids stay.
    void Unregister();

    void OnControlChange(uint32_t controlId, uint32_t refreshInfo) override = 0;
    // fromMixer true: show the mixer's value on the control; false: write the control's
    // state to the mixer.
    virtual bool Update(bool fromMixer) = 0;
    virtual bool Init() { return true; }

    uint32_t LineId() const { return m_lineId; }
    uint32_t ControlId() const { return m_controlId; }
    krv5model::CMixerModel* Model() const { return m_model; }
    const krv5model::MIXERCONTROLA& ControlInfo() const { return m_controlInfo; }

protected:
    // Looks the bound control up, registers with it and keeps its description.
    bool RegisterWithControl();
    // Reads the description again (a settings file changed it); false when it is gone.
    bool RefreshControlInfo();
    bool ControlDisabled() const { return (m_controlInfo.fdwControl & 0x80000000u) != 0; }

    uint32_t m_lineId = 0;
    uint32_t m_controlId = 0;
    krv5model::MIXERCONTROLA m_controlInfo{};
    krv5model::CMixerModel* m_model = nullptr;

private:
    bool m_registered = false;
};

} // namespace krv5controls
