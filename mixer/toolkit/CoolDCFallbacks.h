// The toolkit's own versions of msimg32's three functions, used where the library
// or a function is missing. Each has the library function's signature.
#pragma once

#include <windows.h>

namespace toolkit {

using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                   BLENDFUNCTION);
using TransparentBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

// Rectangle gradients only (RECT_H and RECT_V), one solid row or column per pixel.
BOOL WINAPI OwnGradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh,
                            ULONG meshCount, ULONG mode);

// A plain copy at the destination size: no alpha, no stretching.
BOOL WINAPI OwnBlendCopy(HDC dest, int x, int y, int width, int height, HDC source,
                         int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                         BLENDFUNCTION blend);

// The colour-keyed copy through a monochrome mask of the source's selected bitmap.
BOOL WINAPI OwnMaskedCopy(HDC dest, int x, int y, int width, int height, HDC source,
                          int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                          UINT key);

} // namespace toolkit
