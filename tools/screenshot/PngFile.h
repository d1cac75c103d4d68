// A PNG file of 8-bit RGB pixels, written without compression (stored deflate
// blocks): screenshots stay exact and the writer stays small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb holds height rows of width pixels, top row first, 3 bytes each (R, G, B).
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The encoded file, for tests.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);
