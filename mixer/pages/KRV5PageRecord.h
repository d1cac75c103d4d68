// CKRV5PageRecord: the record destination's sources as six columns of a volume strip
// and a select button. Each button stands for the record selector's item named like
// its source, so the buttons follow the sources whatever order the selector lists
// its items in.
#pragma once

#include "mixer/controls/MixerButton.h"
#include "mixer/controls/MixerSliderEx.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolStatic.h"

#include <array>

namespace krv5model {
class CMixerModel;
}

class CKRV5PageRecord : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CKRV5PageRecord)
public:
    static constexpr int kMaxColumns = 6;

    explicit CKRV5PageRecord(krv5model::CMixerModel* model);
    ~CKRV5PageRecord() override = default;
    CKRV5PageRecord(const CKRV5PageRecord&) = delete;
    CKRV5PageRecord& operator=(const CKRV5PageRecord&) = delete;

    krv5model::CMixerModel* Model() const { return m_model; }

    BOOL OnInitDialog() override;

protected:
    // Each dialog control id to its object.
    virtual void AttachControls();
    // The language changed: the captions and button texts again; bindings stay.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BindStrips(int columns);
    void BindSelectButtons(int columns);
    void Localize();

    krv5model::CMixerModel* m_model;
    std::array<CMixerSliderEx, kMaxColumns> m_strips;
    std::array<CMixerButton, kMaxColumns> m_selects;
    CCoolStatic m_group;
};
