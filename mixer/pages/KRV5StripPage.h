// CKRV5StripPage: what the playback pages and the Sources page share. Each shows a
// run of line-map rows as columns of a name label, a volume strip and a mute button,
// bound to the rows' lines of the playback destination; a row whose line the device
// does not offer leaves its column disabled.
#pragma once

#include "mixer/controls/MixerButton.h"
#include "mixer/controls/MixerSliderEx.h"
#include "mixer/pages/LineMap.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolStatic.h"

#include <array>
#include <vector>

namespace krv5model {
class CMixerModel;
}

class CKRV5StripPage : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CKRV5StripPage)
public:
    static constexpr int kMaxColumns = 6;

    ~CKRV5StripPage() override = default;
    CKRV5StripPage(const CKRV5StripPage&) = delete;
    CKRV5StripPage& operator=(const CKRV5StripPage&) = delete;

    krv5model::CMixerModel* Model() const { return m_model; }
    // The rows the columns show, column 0 first (known once the page is initialised).
    const std::vector<krv5pages::LineMapRow>& Columns() const { return m_columns; }

    BOOL OnInitDialog() override;

protected:
    // groupId: the group box around the columns (its caption is the text of that id).
    CKRV5StripPage(UINT templateId, UINT groupId, krv5model::CMixerModel* model);

    // The page's rows of the line map for this run (board and start-up 3D value).
    virtual std::vector<krv5pages::LineMapRow> ColumnRows() const = 0;
    // Each dialog control id to its object.
    virtual void AttachControls();
    // The language changed: the captions and column texts again; bindings stay.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The rows first..first + count of the board's line map.
    static std::vector<krv5pages::LineMapRow> Rows(krv5pages::Board board, size_t first, size_t count);

private:
    void BindColumns();
    void BindColumn(int column, int source);
    void DisableColumn(int column);
    void Localize();

    UINT m_groupId;
    krv5model::CMixerModel* m_model;
    std::vector<krv5pages::LineMapRow> m_columns;
    std::array<CCoolStatic, kMaxColumns> m_labels;
    std::array<CMixerSliderEx, kMaxColumns> m_strips;
    std::array<CMixerButton, kMaxColumns> m_mutes;
    CCoolStatic m_group;
};
