// The window to assistive technology (Narrator, NVDA and other screen
// readers, through Active Accessibility).
#pragma once

#include <windows.h>

namespace storeconfig::win32 {

// The answer to WM_GETOBJECT for `window`: for its client area, the
// system's own accessible object, but with the role of a dialog, so that a
// screen reader announces "系统配置, dialog". Other objects are left to the
// system (returns 0, as DefWindowProc would).
LRESULT AnswerGetObject(HWND window, WPARAM wparam, LPARAM lparam);

}  // namespace storeconfig::win32
