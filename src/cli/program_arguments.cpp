#include "cli/program_arguments.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

#include <string_view>

#include "text/code_page_text.h"

namespace cli {

ProgramArguments::ProgramArguments(int argc, char* argv[])
    : code_page_(LocaleIsCodePage936()), terminal_(code_page_) {
#ifdef _WIN32
  static_cast<void>(argc);
  static_cast<void>(argv);
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) {
      const std::wstring_view argument(wide[i]);
      arguments_.push_back(text::ToUtf8(std::u16string_view(
          reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
    }
    LocalFree(wide);
  }
  // Output goes out as UTF-8; a console is told so while the program runs.
  saved_output_code_page_ = GetConsoleOutputCP();
  if (saved_output_code_page_ != 0) SetConsoleOutputCP(CP_UTF8);
#else
  for (int i = 0; i < argc; ++i) {
    arguments_.push_back(code_page_ ? TerminalToUtf8(argv[i]) : std::string(argv[i]));
  }
#endif
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() {
#ifdef _WIN32
  if (saved_output_code_page_ != 0) SetConsoleOutputCP(saved_output_code_page_);
#endif
}

}  // namespace cli
