/*
 * Keeps the link's registration with the model in step with the control it is bound to. Bind
 * unregisters from the old control before storing the new ids and calling Init, which can register
 * again. m_registered guards against registering twice and against removing an observer that was
 * never added.
 */
#include "mixer/controls/MixerControlLink.h"

namespace krv5controls {

bool CMixerControlLink::Bind(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId)
{
    Unregister();
    m_model = model;
    m_controlId = controlId;
    m_lineId = lineId;
    // The old registration is already gone here, so a failed Init leaves the link observing no
    // control at all.
    return Init();
}

void CMixerControlLink::Unregister()
{
    if (m_registered && m_model != nullptr && m_controlId != 0) {
        m_model->RemoveObserver(m_controlId, this);
    }
    m_registered = false;
}

bool CMixerControlLink::RegisterWithControl()
{
    krv5model::MixerControlRecord* record = nullptr;
    if (m_model == nullptr || !m_model->FindControl(m_controlId, &record)) {
        return false;
    }
    if (!m_registered) { // once: a second registration would be called twice
        // m_registered takes AddObserver's result, so a registration that failed is tried again on
        // the next call.
        m_registered = m_model->AddObserver(m_controlId, this);
    }
    m_controlInfo = record->info;
    return true;
}

bool CMixerControlLink::RefreshControlInfo()
{
    krv5model::MixerControlRecord* record = nullptr;
    if (m_model == nullptr || !m_model->FindControl(m_controlId, &record)) {
        return false;
    }
    m_controlInfo = record->info;
    return true;
}

} // namespace krv5controls
