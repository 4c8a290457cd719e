/*
 * Copies argv into owned strings, converting from code page 936 only where `code_page` is set;
 * otherwise the bytes pass unchanged, and `problem` is never written.
 */
#include "cli/system/arguments.h"
#include "cli/terminal_charset.h"

namespace storeconfig::cli::system {

std::vector<std::string> CommandLine(int argc, char* argv[], bool code_page,
                                     std::string& /*problem*/) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(code_page ? TerminalToUtf8(argv[i]) : std::string(argv[i]));
  }
  return arguments;
}

}  // namespace storeconfig::cli::system
