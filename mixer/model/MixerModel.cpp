/*
 * Implements the device-independent half of CMixerModel: id lookup over the line and control
 * tables, the value accessors, two observer tables and the generic settings section. A device
 * layer fills the tables through EnterLine and EnterControl and supplies ReadControl and
 * WriteControl. Each accessor finds the record by id, checks that it has a value buffer and then
 * moves values between the caller, the record's buffer and the device. Observers are kept per
 * control id, with meters in their own table, and are walked from snapshots so callbacks can
 * unregister. Loading applies each line between the begin and end lines to the device, then
 * notifies that control's observers with refreshInfo 1.
 */
#include "mixer/model/MixerModel.h"

#include "mixer/model/SettingsText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace krv5model {

namespace {

// Loading matches these by prefix only, so the device name, version and ids that WriteSectionLine
// appends after the colon are never checked.
constexpr char kBeginSettings[] = "Begin settings";
constexpr char kEndSettings[] = "End settings";

// Controls whose values a settings file carries: every value layout, no meters.
bool IsSaved(const MixerControlRecord& record)
{
    // Differs from IsLoadable only in leaving out meters, so meters are never written, yet a line
    // naming a meter's id is still applied on load.
    return (record.kind & (kKindBoolean | kKindSigned | kKindUnsigned)) != 0 && !record.IsMeter();
}

bool IsLoadable(const MixerControlRecord& record)
{
    return (record.kind & (kKindBoolean | kKindSigned | kKindUnsigned)) != 0;
}

} // namespace

// ---- Tables ----

void CMixerModel::ClearTables()
{
    // lines_ and controls_ hold raw pointers into the records owned through destinations_, so all
    // three are emptied together; observers are keyed by id and survive.
    lines_.clear();
    controls_.clear();
    destinations_.clear();
}

bool CMixerModel::FindLine(uint32_t lineId, MixerLineRecord** line)
{
    const auto found = lines_.find(lineId);
    if (found == lines_.end()) {
        // A miss leaves *line as the caller set it.
        return false;
    }
    *line = found->second;
    return true;
}

bool CMixerModel::FindControl(uint32_t controlId, MixerControlRecord** record)
{
    const auto found = controls_.find(controlId);
    if (found == controls_.end()) {
        return false;
    }
    *record = found->second;
    return true;
}

bool CMixerModel::FindListText(uint32_t controlId, MIXERCONTROLDETAILS** texts)
{
    MixerControlRecord* record = nullptr;
    if (!FindControl(controlId, &record)) {
        return false;
    }
    // A control without list texts still returns true with *texts untouched, so callers must start
    // it at null to tell the cases apart.
    if ((record->kind & kKindListText) != 0) {
        *texts = &record->texts;
    }
    return true;
}

// ---- Value accessors: three layouts share these six forms ----

// A control of a type the model does not read is in the table without a value
// buffer: the accessors refuse it.
bool CMixerModel::FindValues(uint32_t controlId, MixerControlRecord** record)
{
    // The short-circuit means *record is dereferenced only after FindControl has set it.
    return FindControl(controlId, record) && !(*record)->valueBuffer.empty();
}

bool CMixerModel::SetEntries(uint32_t controlId, const uint32_t* values)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record)) {
        return false;
    }
    // Exactly `count` entries are copied into the record's buffer before the device write, so
    // after a failed write the buffer still holds the new values.
    std::copy_n(values, record->count, record->Values());
    return WriteControl(*record);
}

bool CMixerModel::SetPair(uint32_t controlId, uint32_t first, uint32_t second)
{
    MixerControlRecord* record = nullptr;
    // A mono control (count 1) fails here; pair setters need two entries.
    if (!FindValues(controlId, &record) || record->count < 2) {
        return false;
    }
    record->Values()[0] = first;
    record->Values()[1] = second;
    return WriteControl(*record);
}

bool CMixerModel::SetFirst(uint32_t controlId, uint32_t value)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record) || record->count < 1) {
        return false;
    }
    record->Values()[0] = value;
    return WriteControl(*record);
}

bool CMixerModel::GetEntries(uint32_t controlId, uint32_t* values)
{
    MixerControlRecord* record = nullptr;
    // The device is read into the record first; on a failed read the caller's array is left alone.
    if (!FindValues(controlId, &record) || !ReadControl(*record)) {
        return false;
    }
    std::copy_n(record->Values(), record->count, values);
    return true;
}

bool CMixerModel::GetPair(uint32_t controlId, uint32_t* first, uint32_t* second)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record) || record->count < 2 || !ReadControl(*record)) {
        return false;
    }
    *first = record->Values()[0];
    *second = record->Values()[1];
    return true;
}

bool CMixerModel::GetFirst(uint32_t controlId, uint32_t* value)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record) || record->count < 1 || !ReadControl(*record)) {
        return false;
    }
    *value = record->Values()[0];
    return true;
}

bool CMixerModel::SetUnsignedValues(uint32_t controlId, const uint32_t* values, uint32_t)
{
    return SetEntries(controlId, values);
}

bool CMixerModel::SetUnsignedPair(uint32_t controlId, uint32_t first, uint32_t second)
{
    return SetPair(controlId, first, second);
}

bool CMixerModel::SetUnsignedValue(uint32_t controlId, uint32_t value)
{
    return SetFirst(controlId, value);
}

bool CMixerModel::SetBooleanValues(uint32_t controlId, const uint32_t* values, uint32_t)
{
    return SetEntries(controlId, values);
}

bool CMixerModel::SetBooleanPair(uint32_t controlId, uint32_t first, uint32_t second)
{
    return SetPair(controlId, first, second);
}

bool CMixerModel::SetBooleanValue(uint32_t controlId, uint32_t value)
{
    // A mute or switch is one state for the whole control: every channel gets it.
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record)) {
        return false;
    }
    // A stereo mute with count 2 and value 1 becomes {1, 1}.
    std::fill_n(record->Values(), record->count, value);
    return WriteControl(*record);
}

bool CMixerModel::SetSignedValues(uint32_t controlId, const int32_t* values, uint32_t)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record)) {
        return false;
    }
    // Signed and unsigned entries share one 32-bit buffer, so the bytes copy unchanged: -5 is
    // stored as 0xFFFFFFFB.
    std::memcpy(record->Values(), values, record->count * sizeof(uint32_t));
    return WriteControl(*record);
}

bool CMixerModel::SetSignedPair(uint32_t controlId, int32_t first, int32_t second)
{
    // The cast keeps the bit pattern: -5 is stored as 4294967291.
    return SetPair(controlId, static_cast<uint32_t>(first), static_cast<uint32_t>(second));
}

bool CMixerModel::SetSignedValue(uint32_t controlId, int32_t value)
{
    return SetFirst(controlId, static_cast<uint32_t>(value));
}

bool CMixerModel::GetBooleanValues(uint32_t controlId, uint32_t* values, uint32_t)
{
    return GetEntries(controlId, values);
}

bool CMixerModel::GetBooleanPair(uint32_t controlId, uint32_t* first, uint32_t* second)
{
    return GetPair(controlId, first, second);
}

bool CMixerModel::GetBooleanValue(uint32_t controlId, uint32_t* value)
{
    return GetFirst(controlId, value);
}

bool CMixerModel::GetUnsignedValues(uint32_t controlId, uint32_t* values, uint32_t)
{
    return GetEntries(controlId, values);
}

bool CMixerModel::GetUnsignedPair(uint32_t controlId, uint32_t* first, uint32_t* second)
{
    return GetPair(controlId, first, second);
}

bool CMixerModel::GetUnsignedValue(uint32_t controlId, uint32_t* value)
{
    return GetFirst(controlId, value);
}

bool CMixerModel::GetSignedValues(uint32_t controlId, int32_t* values, uint32_t)
{
    MixerControlRecord* record = nullptr;
    if (!FindValues(controlId, &record) || !ReadControl(*record)) {
        return false;
    }
    std::memcpy(values, record->Values(), record->count * sizeof(uint32_t));
    return true;
}

bool CMixerModel::GetSignedPair(uint32_t controlId, int32_t* first, int32_t* second)
{
    uint32_t a = 0;
    uint32_t b = 0;
    if (!GetPair(controlId, &a, &b)) {
        return false;
    }
    *first = static_cast<int32_t>(a);
    *second = static_cast<int32_t>(b);
    return true;
}

bool CMixerModel::GetSignedValue(uint32_t controlId, int32_t* value)
{
    uint32_t raw = 0;
    if (!GetFirst(controlId, &raw)) {
        return false;
    }
    *value = static_cast<int32_t>(raw);
    return true;
}

// ---- Observers ----

bool CMixerModel::AddObserver(uint32_t controlId, IMixerObserver* observer)
{
    MixerControlRecord* record = nullptr;
    if (!FindControl(controlId, &record)) {
        return false;
    }
    // The table is chosen from IsMeter when the observer is added; an id not in the control table
    // is refused.
    ObserverTable& table = record->IsMeter() ? meterObservers_ : observers_;
    table[controlId].push_back(observer);  // twice registered, twice called
    return true;
}

bool CMixerModel::RemoveObserver(uint32_t controlId, IMixerObserver* observer)
{
    ObserverTable* table = &observers_;
    // The non-meter table is searched first, then the meter table. An id in neither returns true,
    // while a registered id without this observer returns false.
    auto list = observers_.find(controlId);
    if (list == observers_.end()) {
        table = &meterObservers_;
        list = meterObservers_.find(controlId);
        if (list == meterObservers_.end()) {
            return true;
        }
    }
    std::vector<IMixerObserver*>& links = list->second;
    const auto at = std::find(links.begin(), links.end(), observer);
    if (at == links.end()) {
        return false;
    }
    links.erase(at);
    if (links.empty()) {
        // Dropping an emptied list keeps NotifyObservers returning false for a control that no
        // longer has observers.
        table->erase(list);
    }
    return true;
}

bool CMixerModel::NotifyObservers(uint32_t controlId, uint32_t refreshInfo)
{
    const auto list = observers_.find(controlId);
    if (list == observers_.end()) {
        return false;
    }
    // An observer may unregister itself, or another, while it is called: walk a
    // copy and skip those no longer registered.
    const std::vector<IMixerObserver*> snapshot = list->second;
    for (IMixerObserver* observer : snapshot) {
        // The lookup is redone on each step because a callback may erase this control's list; once
        // it is gone, the rest of the snapshot is skipped.
        const auto now = observers_.find(controlId);
        if (now == observers_.end()) {
            break;
        }
        if (std::find(now->second.begin(), now->second.end(), observer) != now->second.end()) {
            observer->OnControlChange(controlId, refreshInfo);
        }
    }
    return true;
}

void CMixerModel::PollMeters()
{
    // Pairs are copied first for the same reason as in NotifyObservers; each tick calls observers
    // with refreshInfo 0.
    std::vector<std::pair<uint32_t, IMixerObserver*>> snapshot;
    for (const auto& [id, links] : meterObservers_) {
        for (IMixerObserver* observer : links) {
            snapshot.emplace_back(id, observer);
        }
    }
    for (const auto& [id, observer] : snapshot) {
        const auto now = meterObservers_.find(id);
        if (now != meterObservers_.end() &&
            std::find(now->second.begin(), now->second.end(), observer) != now->second.end()) {
            observer->OnControlChange(id, 0);
        }
    }
}

// ---- Generic section of settings files ----

void CMixerModel::WriteSectionLine(std::FILE* file, const char* what) const
{
    // szPname fills 32 bytes with no terminator when the name is that long, so strnlen bounds it;
    // the line reads "<what>: <name>\t<version>\t<mid> <pid>".
    std::fprintf(file, "%s: %.*s\t%i\t%i %i\n", what, static_cast<int>(strnlen(caps_.szPname, sizeof caps_.szPname)),
                 caps_.szPname, static_cast<int>(caps_.vDriverVersion),
                 static_cast<int>(caps_.wMid), static_cast<int>(caps_.wPid));
}

bool CMixerModel::SaveToFile(std::FILE* file)
{
    if (!file) {
        return false;
    }
    WriteSectionLine(file, kBeginSettings);
    // Values come from the record buffers as last read or set; the device is not read here.
    for (const auto& [id, record] : controls_) {
        if (!IsSaved(*record)) {
            continue;
        }
        std::string line;
        char number[16];
        // A control 0x1A with two entries of 40000 named Volume is written as "1A\t2\t 40000
        // 40000\t(Volume)". Entries above INT_MAX appear negative and load back to the same bits.
        std::snprintf(number, sizeof number, "%X\t%i\t", id, static_cast<int>(record->count));
        line += number;
        for (uint32_t i = 0; i < record->count; ++i) {
            std::snprintf(number, sizeof number, " %i", static_cast<int>(record->Values()[i]));
            line += number;
        }
        line += "\t(";
        line.append(record->info.szName, strnlen(record->info.szName, sizeof record->info.szName));
        line += ")\n";
        std::fputs(line.c_str(), file);
    }
    WriteSectionLine(file, kEndSettings);
    return true;
}

void CMixerModel::ApplySettingsLine(const char* text)
{
    std::string_view tokens[3];
    size_t count = 0;
    // Only the first three tokens are collected; the third marks where the values begin.
    ForEachToken(text, [&](std::string_view token) {
        tokens[count++] = token;
        return count < 3;
    });
    uint32_t id = 0;
    int32_t valueCount = 0;
    if (count < 3 || !ParseHex(tokens[0], &id)) {
        return;
    }
    MixerControlRecord* record = nullptr;
    if (!FindControl(id, &record) || !ParseInteger(tokens[1], &valueCount) ||
        static_cast<uint32_t>(valueCount) != record->count || !IsLoadable(*record)) {
        return;
    }
    // Values start at the third token; the name in parentheses ends them, and an
    // entry whose token is no number keeps its value.
    uint32_t entry = 0;
    // A string_view built from a bare pointer runs to the text's terminator, so this pass walks
    // every token from the first value to the end of the line.
    ForEachToken(std::string_view(tokens[2].data()), [&](std::string_view token) {
        // For "1A\t2\t 100 x\t(Volume)", entry 0 becomes 100, entry 1 keeps its value because "x"
        // is no number, and the walk stops.
        if (token.front() == '(' || entry >= record->count) {
            return false;
        }
        int32_t value = 0;
        if (ParseInteger(token, &value)) {
            record->Values()[entry] = static_cast<uint32_t>(value);
        }
        return ++entry < record->count;
    });
    // The write and notification happen even when no entry parsed, and the write's result does not
    // affect the load.
    WriteControl(*record);
    NotifyObservers(id, 1);
}

bool CMixerModel::LoadFromFile(std::FILE* file)
{
    if (!file) {
        return false;
    }
    std::string line;
    bool begun = false;
    // Lines before the begin line, such as a card section, are skipped.
    while (!begun && ReadSettingsLine(file, &line)) {
        begun = line.compare(0, sizeof kBeginSettings - 1, kBeginSettings) == 0;
    }
    if (!begun) {
        return true;  // no generic section: nothing to apply
    }
    while (ReadSettingsLine(file, &line)) {
        // Without an end line, every line up to the end of the file is applied; lines with unknown
        // ids change nothing.
        if (line.compare(0, sizeof kEndSettings - 1, kEndSettings) == 0) {
            break;
        }
        ApplySettingsLine(line.c_str());
    }
    return true;
}

} // namespace krv5model
