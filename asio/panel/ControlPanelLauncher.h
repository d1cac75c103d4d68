// Starting the ASIO control panel, AsioKRV5Cpl.exe: it is installed beside the mixer
// program, whose folder the App Paths key of KRV5Mixer.exe names. Shared by the ASIO
// driver's controlPanel and the mixer's Digital page, which start it alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace asiopanel {

constexpr char kProgram[] = "AsioKRV5Cpl.exe";
constexpr char kParameters[] = "-ASIO";
// The longest "Path" value taken, and the longest program path handed to the shell.
constexpr uint32_t kMaxPathChars = 260;

// The program's path in the folder: one backslash between them whether or not the
// folder ends with one. None when the path would not fit in kMaxPathChars.
std::optional<std::string> ProgramPathIn(std::string folder);

// The "Path" value of HKLM\...\App Paths\KRV5Mixer.exe; false when the key or the
// value is missing, is not text, or is longer than maxBytes.
bool ReadMixerFolder(std::string* folder, uint32_t maxBytes = kMaxPathChars);

// The shell's "open" of the file with the parameters in a normal window; true when
// the shell reports that it started.
bool ShellOpen(const std::string& file, const char* parameters);

// All three: the program from the mixer's folder with kParameters. False, and
// nothing started, when the folder is unknown or the path too long; false too
// when the shell could not start it.
bool StartControlPanel();

} // namespace asiopanel
