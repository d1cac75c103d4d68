// Pixels of the display written as 24-bit BMP files: a window's own (its window DC,
// frame included), or the whole screen as a failed GUI test left it.
#pragma once

#include <windows.h>

#include <string>

bool WriteWindowBmp(HWND window, const std::string& path);
bool WriteScreenBmp(const std::string& path);
