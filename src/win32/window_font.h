// The window's font on Win32.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// "宋体" (SimSun) where the system has it, as the face really selected
// says; otherwise the Ming face. Its character height is 13 pixels at
// 96 dpi, scaled to `dpi`.
HFONT CreateWindowFont(int dpi);

// The face `font` really selects.
std::wstring FaceOf(HFONT font);

}  // namespace win32
