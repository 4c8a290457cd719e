// The error box, in which every failure that reaches the application is
// shown, and the plain message box.
#pragma once

#include <QString>
#include <exception>

namespace storeconfig::qt {

// Application-modal error box with the critical icon and one OK button;
// its text is `message` with the full stop rule applied.
void ShowErrorBox(const QString& title, const QString& message);

// Plain message box: no icon, the text wrapped to at most half the screen
// width, one button "OK" that Enter and Esc press too.
void ShowMessageBox(const QString& title, const QString& text);

// For a failure outside the creation handler and the message loop: the
// message on stderr, and in a box where a display exists. Returns 1, the
// program's exit code.
int ReportFatalError(const QString& title, const std::exception_ptr& failure);

}  // namespace storeconfig::qt
