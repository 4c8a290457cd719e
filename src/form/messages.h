// What the application's boxes show, whatever toolkit draws them.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace storeconfig::form {

// What the operator is told when the system makes no window for the form.
inline constexpr std::string_view kWindowFailure = "The application window cannot be created";

// The message the operator sees for a failure: a refused value names the
// field by its label, any other failure shows its own message.
std::u16string OperatorMessage(const std::exception_ptr& failure);

// The text of the error box: the message, with a full stop appended when it
// is not empty and its last character is above U+002E.
std::u16string ErrorBoxText(std::u16string_view message);

// The application title: the program's file name without its folder (up to
// the last `separator`), cut at its first full stop, every character after
// the first through the system's lower-case mapping.
std::u16string ApplicationTitle(std::u16string_view program_file, char16_t separator);

}  // namespace storeconfig::form
