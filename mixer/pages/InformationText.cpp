/*
 * Builds the Misc page's information text by filling one fixed format from InformationParts. The
 * output buffer is sized by a first snprintf pass. Also builds each driver's line, with the file
 * name in upper case.
 */
#include "mixer/pages/InformationText.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace krv5pages {

namespace {

constexpr char kInformationFormat[] =
    "\n            %s\n\n"
    "            Software:   \t%s %s\t(%s)\n"
    "            Interface:  \t%s %s\t(%s)\n"
    "            Driver:     \t%s %s\n"
    "            Sensaura:   \t%s %s\n\n"
    "            System Information\n\n"
    "            Windows:    \t%s\n"
    "            DirectX:    \t%s %s\n"
    "            Wave Mapper:\t%s\t(Playback)\n"
    "            Wave Mapper:\t%s\t(Record)            ";

constexpr char kProgramFile[] = "KRV5MIXER.EXE";
constexpr char kLibraryFile[] = "KRV5API.DLL";

std::string Upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

std::string ComposeInformationText(const InformationParts& p)
{
    const auto format = [&](char* buffer, size_t size) {
        return std::snprintf(buffer, size, kInformationFormat, p.board.c_str(), p.versionWord.c_str(),
                             p.programVersion.c_str(), kProgramFile, p.versionWord.c_str(), p.libraryVersion.c_str(),
                             kLibraryFile, p.versionWord.c_str(), p.driver.c_str(), p.versionWord.c_str(),
                             p.sound3dDriver.c_str(), p.windows.c_str(), p.versionWord.c_str(), p.directX.c_str(),
                             p.playbackDevice.c_str(), p.recordDevice.c_str());
    };
    // With a null buffer and size 0, snprintf only returns the length it would write. A result of
    // 0 or less gives an empty string.
    const int length = format(nullptr, 0);
    if (length <= 0) {
        return {};
    }
    // One extra byte for the terminating null that snprintf writes.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    format(text.data(), text.size());
    return std::string(text.data(), static_cast<size_t>(length));
}

std::string DriverText(const std::string& version, bool found, const std::string& fileName)
{
    const std::string name = Upper(fileName);
    // For example, version "5.12" found for "krv5.sys" gives "5.12\t(KRV5.SYS)". When it is not
    // found the line is "unknown. (KRV5.SYS not found.)".
    return found ? version + "\t(" + name + ")" : "unknown. (" + name + " not found.)";
}

} // namespace krv5pages
