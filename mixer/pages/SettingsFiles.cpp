/*
 * Writes settings through a temporary file that is then moved over the target, and reads them
 * straight from the named file. The model does the formatting in both directions.
 */
#include "mixer/pages/SettingsFiles.h"

#include "mixer/model/MixerModel.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace krv5pages {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool SaveSettingsFile(krv5model::CMixerModel& model, const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    const std::string temporary = std::string(path) + kSavingSuffix;
    File file(std::fopen(temporary.c_str(), "w"));
    if (!file) {
        return false;
    }
    const bool written = model.SaveToFile(file.get()) && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // release hands the handle over so the deleter does not close it a second time. The close
    // result is kept because buffered data can still fail to write at that point.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed ||
        !::MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

bool LoadSettingsFile(krv5model::CMixerModel& model, const char* path)
{
    if (path == nullptr) {
        return false;
    }
    File file(std::fopen(path, "r"));
    return file && model.LoadFromFile(file.get());
}

} // namespace krv5pages
