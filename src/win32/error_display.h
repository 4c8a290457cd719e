// The error box, in which every failure that reaches the application is
// shown, and the plain message box.
#pragma once

#include <windows.h>

#include <exception>
#include <string_view>

namespace storeconfig::win32 {

// The system's message box with the stop icon and one button; every window
// of the program is disabled while it is open.
void ShowErrorBox(std::u16string_view title, std::u16string_view message);

// A dialog with the text (wrapped at word boundaries to at most half the
// screen width) and one button "OK", which Enter, Esc and the close box
// press too; centred on the screen, in `font`. Every window of the program
// is disabled while it is open.
void ShowMessageBox(std::u16string_view title, std::u16string_view text, HFONT font);

// For a failure outside the creation handler and the message loop: the
// error box. Returns 1, the program's exit code.
int ReportFatalError(std::u16string_view title, const std::exception_ptr& failure);

}  // namespace storeconfig::win32
