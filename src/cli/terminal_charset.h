// The locale's character set at the program's edge. The program works in
// UTF-8; under a locale whose character set is code page 936 (zh_CN.GBK,
// zh_CN.GB2312, read as GBK as zh_CN.GB18030 is) the command line, standard
// input and the output are in code page 936 instead. Every other locale,
// the C locale included, is taken as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace storeconfig::cli {

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) speaks code
// page 936. Always false on Windows, whose command line and console are
// read and written as UTF-16.
bool LocaleIsCodePage936();

// Whether standard output is a terminal (on Windows a console, which the
// program writes as Unicode) rather than a file or a pipe.
bool OutputIsTerminal();

// Code page 936 text as UTF-8; bytes that are no such text stay as they are.
std::string TerminalToUtf8(std::string_view code_page_bytes);

// UTF-8 as code page 936; a character without a code page 936 form shows
// as "?", and bytes that are no UTF-8 stay as they are.
std::string Utf8ToTerminal(std::string_view utf8);

// For its lifetime, std::cin is read and std::cout and std::cerr are written
// in code page 936 (the program sees UTF-8), where `active`.
class CodePageTerminal {
 public:
  explicit CodePageTerminal(bool active);
  CodePageTerminal(const CodePageTerminal&) = delete;
  CodePageTerminal& operator=(const CodePageTerminal&) = delete;
  ~CodePageTerminal();

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

#ifdef _WIN32
// The name of the environment variable through which a script asks for
// UTF-8 output on Windows ("1"), whatever the console's code page.
inline constexpr char kUtf8OutputVariable[] = "STORECONFIG_OUTPUT_UTF8";

// For its lifetime, std::cout and std::cerr (the program writes UTF-8) go
// to a console as Unicode, and to a file or a pipe in the console's output
// code page (the ANSI code page where there is no console), as the other
// programs there write, or in UTF-8 where kUtf8OutputVariable asks for it.
// A character the code page cannot hold shows as one "?", one past U+FFFF
// (an emoji) too. Lines end CR LF, as Windows' text files do.
class WindowsOutput {
 public:
  WindowsOutput();
  WindowsOutput(const WindowsOutput&) = delete;
  WindowsOutput& operator=(const WindowsOutput&) = delete;
  ~WindowsOutput();

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};
#endif

}  // namespace storeconfig::cli
