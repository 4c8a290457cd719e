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

}  // namespace storeconfig::cli
