/*
 * Binds the record destination's sources to six columns, each a volume strip and a select button.
 * OnInitDialog attaches the controls, caps the source count at kMaxColumns, binds each strip to
 * its line's first volume control, and binds each button to the record selector's item whose name
 * matches its source. Columns past the source count, and any that fail to bind, are disabled.
 * Binding happens once; a language change only sets the texts again.
 */
#include "mixer/pages/KRV5PageRecord.h"

#include "mixer/app/LanguageMessages.h"
#include "mixer/model/MixerModel.h"
#include "mixer/pages/LineMap.h"
#include "mixer/pages/PageContext.h"
#include "mixer/resources/Resource.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CKRV5PageRecord, CCoolPropertyPage)

namespace {

// Destination index given to every model query on this page.
constexpr uint32_t kRecordDestination = 1;
// Component types RecordVolumeOf treats as having no volume strip.
constexpr uint32_t kUndefinedSource = 0x1000;
constexpr uint32_t kDigitalSource = 0x1001;
// Control type RecordVolumeOf looks for among the line's controls.
constexpr uint32_t kVolumeType = 0x50030001;

// The select buttons' texts, column 0 first.
constexpr UINT kSelectTexts[CKRV5PageRecord::kMaxColumns] = {
    IDS_RECORD_MIX, IDS_RECORD_SPDIF, IDS_CHANNEL_MIC, IDS_CHANNEL_AUX, IDS_CHANNEL_LINE, IDS_CHANNEL_CD};

// The line's first volume control; none for an undefined or a digital source.
std::optional<uint32_t> RecordVolumeOf(const krv5model::MixerLineRecord& line)
{
    const uint32_t type = line.line.dwComponentType;
    if (type == kUndefinedSource || type == kDigitalSource) {
        return std::nullopt;
    }
    // The loop returns on the first match, so a line with several volume controls yields its
    // first.
    for (const krv5model::MixerControlRecord& control : line.controls) {
        if (control.info.dwControlType == kVolumeType) {
            return control.info.dwControlID;
        }
    }
    return std::nullopt;
}

// The item names of a control's list texts; empty when it has none.
std::vector<std::string> ItemNames(krv5model::CMixerModel& model, uint32_t controlId)
{
    MIXERCONTROLDETAILS* texts = nullptr;
    // A failed lookup, a null result or null details all give an empty list, and then
    // RecordSelectItems has no names to match.
    if (!model.FindListText(controlId, &texts) || texts == nullptr || texts->paDetails == nullptr) {
        return {};
    }
    // paDetails is read as cMultipleItems list-text entries; each szName is copied into a
    // std::string, so the result does not depend on the model's buffer.
    const auto* items = static_cast<const krv5model::MIXERCONTROLDETAILS_LISTTEXTA*>(texts->paDetails);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < texts->cMultipleItems; ++i) {
        names.emplace_back(items[i].szName);
    }
    return names;
}

// Leaves a control that has nothing to show disabled.
void Disable(const CWnd& control)
{
    // Tolerates a control with no window, so it can be called for any column whether or not it was
    // attached.
    if (control.m_hWnd != nullptr) {
        ::EnableWindow(control.m_hWnd, FALSE);
    }
}

} // namespace

CKRV5PageRecord::CKRV5PageRecord(krv5model::CMixerModel* model)
    : CCoolPropertyPage(IDD_PAGE_RECORD), m_model(model)
{
}

BOOL CKRV5PageRecord::OnInitDialog()
{
    AttachControls();
    // A null model gives zero columns, and all six are disabled. With 8 sources, columns is 6;
    // with 4, columns 4 and 5 are disabled below.
    const uint32_t count = m_model != nullptr ? m_model->GetSourceCount(kRecordDestination) : 0;
    const int columns = static_cast<int>(std::min<uint32_t>(count, kMaxColumns));
    BindStrips(columns);
    BindSelectButtons(columns);
    for (int i = columns; i < kMaxColumns; ++i) {
        Disable(m_strips[i]);
        Disable(m_selects[i]);
    }
    Localize();
    RefreshPage();
    return CCoolPropertyPage::OnInitDialog();
}

void CKRV5PageRecord::AttachControls()
{
    m_group.SubclassDlgItem(IDC_RECORD_GROUP, this);
    for (int i = 0; i < kMaxColumns; ++i) {
        // Strip and select ids are consecutive, with column i at IDC_COLUMN_STRIP + i and
        // IDC_COLUMN_SELECT + i.
        m_strips[i].SubclassDlgItem(IDC_COLUMN_STRIP + i, this);
        m_selects[i].SubclassDlgItem(IDC_COLUMN_SELECT + i, this);
    }
}

void CKRV5PageRecord::BindStrips(int columns)
{
    // m_model is dereferenced without a check; OnInitDialog makes columns 0 when it is null, so
    // the loop never runs then.
    for (int i = 0; i < columns; ++i) {
        krv5model::MixerLineRecord* line = nullptr;
        std::optional<uint32_t> volume;
        if (m_model->GetLine(kRecordDestination, i, &line)) {
            volume = RecordVolumeOf(*line);
        }
        // A source without a volume has no working strip; its select button still works.
        if (!volume || !m_strips[i].Bind(m_model, line->line.dwLineID, *volume)) {
            Disable(m_strips[i]);
        }
    }
}

void CKRV5PageRecord::BindSelectButtons(int columns)
{
    krv5model::MixerDestinationRecord* destination = nullptr;
    krv5model::MixerControlRecord* selector = nullptr;
    // The columns == 0 test comes first, so a null model is never dereferenced here.
    if (columns == 0 || !m_model->GetDestinationLine(kRecordDestination, &destination) ||
        !m_model->GetDestinationControl(kRecordDestination, 0, &selector)) {
        for (int i = 0; i < columns; ++i) {
            Disable(m_selects[i]);
        }
        return;
    }
    std::vector<std::string> sources;
    for (int i = 0; i < columns; ++i) {
        krv5model::MixerLineRecord* line = nullptr;
        // An unreadable line gets an empty name, so sources[i] still belongs to column i.
        sources.emplace_back(m_model->GetLine(kRecordDestination, i, &line) ? line->line.szName : "");
    }
    // items is indexed by column below, so it needs one entry per source name passed in.
    const std::vector<std::optional<uint32_t>> items =
        krv5pages::RecordSelectItems(sources, ItemNames(*m_model, selector->info.dwControlID));
    // The full source count, not the capped column count: with 8 sources each button gets
    // SetItem(8, item).
    const uint32_t count = m_model->GetSourceCount(kRecordDestination);
    for (int i = 0; i < columns; ++i) {
        // A source that no item names has nothing to select.
        if (!items[i]) {
            Disable(m_selects[i]);
            continue;
        }
        m_selects[i].SetItem(count, *items[i]);
        if (!m_selects[i].Bind(m_model, destination->line.dwLineID, selector->info.dwControlID)) {
            Disable(m_selects[i]);
        }
    }
}

void CKRV5PageRecord::Localize()
{
    krv5pages::LocalizePage(this);
    for (int i = 0; i < kMaxColumns; ++i) {
        const CString text = krv5pages::PageText(kSelectTexts[i]);
        // A button with no window, or a string missing from the resources, keeps its current text.
        if (m_selects[i].m_hWnd != nullptr && !text.IsEmpty()) {
            m_selects[i].SetWindowText(text);
        }
    }
}

LRESULT CKRV5PageRecord::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled here and not passed to the base; the strips and buttons stay bound.
    if (message == WM_LANGUAGE_CHANGED) {
        Localize();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}
