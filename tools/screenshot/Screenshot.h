// Pixels of the display written as image files, 24-bit BMP or PNG by the file's
// extension: a window's own (its window DC, frame included), or the whole screen
// as a failed GUI test left it.
#pragma once

#include <windows.h>

#include <string>

// Whether the path names a file kind these write (.bmp or .png).
bool IsScreenshotPath(const std::string& path);

bool WriteWindowImage(HWND window, const std::string& path);
bool WriteScreenImage(const std::string& path);
