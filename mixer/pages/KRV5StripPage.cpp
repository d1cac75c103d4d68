/*
 * Builds a strip page's columns when its dialog opens. The subclass's rows are cut to the fixed
 * column arrays. Their dialog items are attached by id offset from the first column's ids. They
 * are bound to the model's lines of destination 0 and then given texts through the page host. A
 * later language change repeats only the texts. Subclasses such as the Sources page use Rows in
 * ColumnRows to take a slice of the board's line map.
 */
#include "mixer/pages/KRV5StripPage.h"

#include "mixer/app/LanguageMessages.h"
#include "mixer/model/MixerModel.h"
#include "mixer/pages/PageContext.h"
#include "mixer/resources/Resource.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CKRV5StripPage, CCoolPropertyPage)

namespace {

// A line's volume is its control 0 and its mute its control 1: the driver's topology
// lists them in that order.
constexpr uint32_t kVolumeControl = 0;
constexpr uint32_t kMuteControl = 1;

// Gives the control id of the line's control-th control, or 0 when the model has no such control;
// record is read only after GetLineControl succeeds.
uint32_t ControlIdOf(krv5model::CMixerModel& model, int source, uint32_t control)
{
    krv5model::MixerControlRecord* record = nullptr;
    return model.GetLineControl(0, source, control, &record) ? record->info.dwControlID : 0;
}

// Skips windows not yet subclassed and empty texts, so a missing translation keeps whatever
// caption is already shown.
void SetTextIfAny(CWnd& window, const CString& text)
{
    if (window.m_hWnd != nullptr && !text.IsEmpty()) {
        window.SetWindowText(text);
    }
}

// Leaves a control that has nothing to show disabled.
void Disable(const CWnd& control)
{
    if (control.m_hWnd != nullptr) {
        ::EnableWindow(control.m_hWnd, FALSE);
    }
}

} // namespace

CKRV5StripPage::CKRV5StripPage(UINT templateId, UINT groupId, krv5model::CMixerModel* model)
    : CCoolPropertyPage(templateId), m_groupId(groupId), m_model(model)
{
}

std::vector<krv5pages::LineMapRow> CKRV5StripPage::Rows(krv5pages::Board board, size_t first, size_t count)
{
    const std::vector<krv5pages::LineMapRow> map = krv5pages::LineMap(board, krv5pages::Sound3dAtStart());
    const size_t from = std::min(first, map.size());
    const size_t to = std::min(from + count, map.size());
    return {map.begin() + static_cast<std::ptrdiff_t>(from), map.begin() + static_cast<std::ptrdiff_t>(to)};
}

BOOL CKRV5StripPage::OnInitDialog()
{
    m_columns = ColumnRows();
    // The label, strip and mute arrays hold kMaxColumns entries, so extra rows are dropped before
    // anything indexes them.
    m_columns.resize(std::min(m_columns.size(), static_cast<size_t>(kMaxColumns)));
    // Attaching comes first because binding and localising act only on windows that are already
    // subclassed.
    AttachControls();
    BindColumns();
    Localize();
    // The toolkit page last: it takes the sheet's colours and passes them to the
    // controls bound above.
    return CCoolPropertyPage::OnInitDialog();
}

void CKRV5StripPage::AttachControls()
{
    m_group.SubclassDlgItem(m_groupId, this);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_labels[i].SubclassDlgItem(IDC_COLUMN_LABEL + static_cast<UINT>(i), this);
        m_strips[i].SubclassDlgItem(IDC_COLUMN_STRIP + static_cast<UINT>(i), this);
        m_mutes[i].SubclassDlgItem(IDC_COLUMN_MUTE + static_cast<UINT>(i), this);
    }
}

void CKRV5StripPage::BindColumns()
{
    // Without a model the count is 0 and every column is disabled.
    const uint32_t count = m_model != nullptr ? m_model->GetSourceCount(0) : 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int source = m_columns[i].source;
        // -1, the destination line itself, is always there.
        if (m_model != nullptr && (source < 0 || static_cast<uint32_t>(source) < count)) {
            BindColumn(static_cast<int>(i), source);
        } else {
            DisableColumn(static_cast<int>(i));
        }
    }
}

void CKRV5StripPage::BindColumn(int column, int source)
{
    krv5model::MixerLineRecord* line = nullptr;
    if (!m_model->GetLine(0, source, &line)) {
        DisableColumn(column);
        return;
    }
    const uint32_t lineId = line->line.dwLineID;
    SetTextIfAny(m_labels[column], line->line.szShortName);
    // A line without the control leaves that control disabled rather than showing
    // another control's value.
    if (!m_strips[column].Bind(m_model, lineId, ControlIdOf(*m_model, source, kVolumeControl))) {
        Disable(m_strips[column]);
    }
    if (!m_mutes[column].Bind(m_model, lineId, ControlIdOf(*m_model, source, kMuteControl))) {
        Disable(m_mutes[column]);
    }
}

void CKRV5StripPage::DisableColumn(int column)
{
    Disable(m_mutes[column]);
    Disable(m_strips[column]);
    Disable(m_labels[column]);
}

void CKRV5StripPage::Localize()
{
    krv5pages::LocalizePage(this);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // A non-empty page text replaces the short name that binding gave the label.
        SetTextIfAny(m_labels[i], krv5pages::PageText(static_cast<UINT>(m_columns[i].textId)));
        SetTextIfAny(m_mutes[i], krv5pages::PageText(IDS_MUTE));
    }
}

LRESULT CKRV5StripPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled here and not passed on, since the message only asks for the texts again.
    if (message == WM_LANGUAGE_CHANGED) {
        Localize();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}
