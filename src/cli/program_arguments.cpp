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
#else
  for (int i = 0; i < argc; ++i) {
    arguments_.push_back(code_page_ ? TerminalToUtf8(argv[i]) : std::string(argv[i]));
  }
#endif
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() = default;

}  // namespace cli
