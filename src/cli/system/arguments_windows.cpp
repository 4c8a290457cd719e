#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string_view>
#include <utility>

#include "cli/system/arguments.h"
#include "text/code_page_text.h"

namespace storeconfig::cli::system {
namespace {

std::string Utf8(std::wstring_view wide) {
  return text::ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// The command line as the system splits it.
std::vector<std::wstring> SystemWords(const wchar_t* line) {
  std::vector<std::wstring> words;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(line, &count)) {
    for (int i = 0; i < count; ++i) words.emplace_back(wide[i]);
    LocalFree(wide);
  }
  return words;
}

// Whether a value of --dir, among the options, holds a quote, which no
// folder's name holds: the mark of a backslash before its closing quote.
bool DirValueHoldsQuote(const std::vector<std::wstring>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::wstring& word = words[i];
    if (word == L"--") return false;
    if (word == L"--dir" && i + 1 < words.size()) {
      if (words[++i].find(L'"') != std::wstring::npos) return true;
    } else if (word.starts_with(L"--dir=") && word.find(L'"') != std::wstring::npos) {
      return true;
    }
  }
  return false;
}

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

struct Split {
  std::vector<std::wstring> words;
  bool open_quote = false;  // the line ends inside quotes
  bool reread = false;      // a value of --dir was read as a folder's
  std::wstring dir;         // that value as written, up to its closing quote
};

// `line` split by the system's rules for a program's arguments (those of
// CommandLineToArgvW): blanks outside quotes part the words, 2n backslashes
// and a quote are n backslashes and a quote that opens or closes, 2n + 1 and
// a quote are n backslashes and the quote itself, and quotes that follow
// a quote count together. With `as_folder`, one difference: in a quoted
// value of --dir, an odd run of backslashes before a quote stays as it is
// and the quote closes the value, as the writer of "%~dp0" means them.
Split SplitLine(std::wstring_view line, bool as_folder) {
  Split split;
  std::size_t i = 0;
  // The program's path ends at the next quote, or at the first blank.
  std::wstring program;
  if (i < line.size() && line[i] == L'"') {
    for (++i; i < line.size() && line[i] != L'"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !Blank(line[i]); ++i) program += line[i];
  }
  split.words.push_back(program);
  while (i < line.size() && Blank(line[i])) ++i;
  if (i == line.size()) return split;

  bool options = true;  // no "--" yet
  std::wstring word;
  std::size_t start = i;
  std::size_t backslashes = 0;
  int quotes = 0;
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (Blank(c) && quotes == 0) {
      if (word == L"--") options = false;
      split.words.push_back(word);
      word.clear();
      backslashes = 0;
      while (i < line.size() && Blank(line[i])) ++i;
      if (i == line.size()) return split;
      start = i;
      continue;
    }
    if (c == L'\\') {
      word += c;
      ++backslashes;
      ++i;
      continue;
    }
    if (c != L'"') {
      word += c;
      backslashes = 0;
      ++i;
      continue;
    }
    const bool dir_value = options && ((split.words.size() > 1 && split.words.back() == L"--dir") ||
                                       word.starts_with(L"--dir="));
    if (as_folder && dir_value && quotes == 1 && backslashes % 2 == 1) {
      ++quotes;  // closes
      split.reread = true;
      split.dir = std::wstring(word.starts_with(L"--dir=") ? L"" : L"--dir ") +
                  std::wstring(line.substr(start, i + 1 - start));
    } else if (backslashes % 2 == 0) {
      word.resize(word.size() - backslashes / 2);
      ++quotes;
    } else {
      word.resize(word.size() - backslashes / 2 - 1);
      word += L'"';
    }
    ++i;
    backslashes = 0;
    for (; i < line.size() && line[i] == L'"'; ++i) {
      if (++quotes == 3) {
        word += L'"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  split.words.push_back(word);
  split.open_quote = quotes != 0;
  return split;
}

}  // namespace

std::vector<std::string> CommandLine(int /*argc*/, char* /*argv*/[], bool /*code_page*/,
                                     std::string& problem) {
  std::vector<std::string> arguments;
  const wchar_t* line = GetCommandLineW();
  std::vector<std::wstring> words = SystemWords(line);
  if (DirValueHoldsQuote(words)) {
    // Read otherwise only where this reading of the line is the system's
    // and the rest of it then parses.
    Split meant = SplitLine(line, true);
    if (meant.reread && SplitLine(line, false).words == words && !meant.open_quote &&
        !DirValueHoldsQuote(meant.words)) {
      words = std::move(meant.words);
    } else if (meant.reread) {
      problem = Utf8(meant.dir) +
                ": a backslash before the closing quote hides the quote from Windows; drop the "
                "trailing backslash or write \"%~dp0.\"";
    }
  }
  for (const std::wstring& word : words) arguments.push_back(Utf8(word));
  return arguments;
}

}  // namespace storeconfig::cli::system
