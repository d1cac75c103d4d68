// Saving and loading the card model's ".ams" settings files for the Misc page.
#pragma once

namespace krv5model {
class CMixerModel;
}

namespace krv5pages {

// The file's name while it is being written, beside the target.
constexpr char kSavingSuffix[] = ".saving";

// Writes the model's settings to path + kSavingSuffix and puts that file in the place of
// path only once it is complete, so that a failed write leaves an older file as it was
// (and no partial file behind). False when nothing was replaced.
bool SaveSettingsFile(krv5model::CMixerModel& model, const char* path);

// Reads the settings at path into the model: whatever the file holds that the model can
// read is applied, the rest is skipped. False when the file cannot be opened or the
// model took nothing from it.
bool LoadSettingsFile(krv5model::CMixerModel& model, const char* path);

} // namespace krv5pages
