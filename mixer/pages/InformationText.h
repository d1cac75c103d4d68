// The Misc page's information text: the board, the versions of the program, the control
// library and the drivers, and the system's Windows, DirectX and wave mapper devices.
#pragma once

#include <string>

namespace krv5pages {

struct InformationParts {
    std::string board;
    std::string versionWord;     // "Version" in the current language
    std::string programVersion;
    std::string libraryVersion;
    std::string driver;          // the driver text: version and file, or why it is missing
    std::string sound3dDriver;
    std::string windows;
    std::string directX;
    std::string playbackDevice;
    std::string recordDevice;
};

// The lines (counted from 0) shown bold and centred: the board name, and the heading
// of the system's part with the blank line before it.
constexpr int kBoardLine = 1;
constexpr int kSystemHeadingFirstLine = 7;
constexpr int kSystemHeadingEndLine = 9;

std::string ComposeInformationText(const InformationParts& parts);

// A driver file's line: "VERSION\t(NAME)" when its version was found, else
// "unknown. (NAME not found.)"; name is shown in upper case.
std::string DriverText(const std::string& version, bool found, const std::string& fileName);

} // namespace krv5pages
