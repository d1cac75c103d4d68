// Writes a window's own pixels (its window DC, frame included) as a 24-bit BMP file.
#pragma once

#include <windows.h>

#include <string>

bool WriteWindowBmp(HWND window, const std::string& path);
