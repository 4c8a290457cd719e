// The window's font on Win32.
#pragma once

#include <windows.h>

#include <string>

namespace storeconfig::win32 {

// "宋体" (SimSun) where the system has it, as the face really selected
// says; otherwise the Ming face. Its character height is 13 pixels at
// 96 dpi, scaled to `dpi`.
HFONT CreateWindowFont(int dpi);

// How much the layout, stated in pixels at 96 dpi, grows on a screen of
// `dpi`: with `font` (the window's font there) where its text "0" is not
// form::kFontHeight pixels high, else not at all.
double LayoutScale(HFONT font, int dpi);
// An edge or a length of the layout at that scale.
int Scaled(int edge, double scale);

// The face `font` really selects.
std::wstring FaceOf(HFONT font);

}  // namespace storeconfig::win32
