// Runs the same reads and writes through the settings store's INI layer and
// through the Windows private-profile functions, on two copies of one file,
// and compares what every key of every section reads through both after
// every operation. Runs under the ANSI code page 936.
//   profile_diff [random sequences]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ini/ini_text.h"
#include "ini/tests/profile_file.h"
#include "platform/errors.h"

using namespace storeconfig;

namespace {

// A default that no file holds, so that "the default" and "empty" differ.
const char kDefault[] = "<default>";

// One step of a sequence. With `write` false the step changes nothing and `value` goes unused; its
// names still join the set that Compare reads.
struct Op {
  bool write;
  std::string section;
  std::string key;
  std::string value;
};

// The starting bytes of both copies and the steps to run on them. A `known_difference` covers the
// whole case: main then counts every mismatch in it as known, whatever its cause.
struct Case {
  std::string name;
  std::string file;
  std::vector<Op> ops;
  // Why the two are expected to differ on this file, or nothing.
  const char* known_difference = nullptr;
};

std::string PlatformRead(const std::string& path, const std::string& section,
                         const std::string& key) {
  // Room for 2047 bytes and the closing NUL, the same limit as the store's reads, so both sides
  // cut long values at the same length.
  char buffer[2048];
  // `path` has to be a full path, since these functions look for a bare file name in the Windows
  // directory. The returned count leaves out the NUL.
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), kDefault, buffer,
                                           sizeof buffer, path.c_str());
  return std::string(buffer, n);
}

// Splits a list of NUL-ended names. For "a\0bc\0" with size 5 the items start at 0 and 2, and the
// next start, 5, ends the loop. The data needs a NUL after its last item, because each item is
// read up to one.
std::vector<std::string> SplitNulList(const char* data, DWORD size) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < size;) {
    const std::string item(data + i);
    if (item.empty()) break;
    out.push_back(item);
    i += static_cast<DWORD>(item.size()) + 1;
  }
  return out;
}

// Every section and key the platform sees, and the names the operations use.
std::set<std::pair<std::string, std::string>> Names(const std::string& path, const Case& c) {
  // A set, so names repeated by duplicate sections or by the operations are compared once. Names
  // that differ only in case stay separate and are each read.
  std::set<std::pair<std::string, std::string>> names;
  std::vector<char> buffer(1 << 16);
  const DWORD n = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 path.c_str());
  // The section names are copies, so the loop body can reuse `buffer` for the keys.
  for (const std::string& section : SplitNulList(buffer.data(), n)) {
    // A null key name asks for the names of all keys in the section instead of a value.
    const DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    for (const std::string& key : SplitNulList(buffer.data(), k)) names.insert({section, key});
  }
  // Adds names the file may not hold yet, so both sides are also compared on what they return for
  // a missing key.
  for (const Op& op : c.ops) names.insert({op.section, op.key});
  return names;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Binary mode matters: text mode on Windows would turn each "\n" into "\r\n", and the cases for
  // lone LF would test a different file. Truncating drops the previous case's content, as every
  // case uses the same two file names.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Escapes the backslash as well, so a printed \x5C cannot be confused with text from the file. The
// cut is made after escaping: 2047 plain letters come out as 60, "..." and 40, or 103 characters.
std::string Printable(const std::string& s) {
  std::string out;
  for (char signed_c : s) {
    // Where char is signed, 0xB5 would be negative and %02X would print it as FFFFFFB5.
    const auto c = static_cast<unsigned char>(signed_c);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out.size() > 120 ? out.substr(0, 60) + "..." + out.substr(out.size() - 40) : out;
}

// Run adds to these counts, and main keeps one set for the table and one for the random cases.
// `comparisons` grows by one per name in every pass, including the pass before the first
// operation.
struct Totals {
  int files = 0;
  int operations = 0;
  long comparisons = 0;
  int differences = 0;
  int known = 0;
};

// Compares every name through both; returns the number of differences.
int Compare(const std::string& ours, const std::string& theirs, const Case& c,
            const std::string& when, Totals& totals) {
  int differences = 0;
  // Holds only the file name. Each ReadString takes its own snapshot, so the loop sees what the
  // last write left on disk.
  const ini::IniFile ini(ours);
  for (const auto& [section, key] : Names(theirs, c)) {
    const std::string mine = ini.ReadString(section, key, kDefault);
    const std::string platform = PlatformRead(theirs, section, key);
    ++totals.comparisons;
    if (mine != platform) {
      ++differences;
      std::printf("  %s %s: [%s] %s: store \"%s\", platform \"%s\"\n", c.name.c_str(), when.c_str(),
                  Printable(section).c_str(), Printable(key).c_str(), Printable(mine).c_str(),
                  Printable(platform).c_str());
    }
  }
  return differences;
}

// Starts both copies from the same bytes, compares them once untouched, then again after each
// step. A lasting divergence is therefore counted after every later step too, and the result is a
// sum over all passes, not a number of distinct keys.
int Run(const Case& c, const std::string& folder, Totals& totals) {
  const std::string ours = folder + "\\ours.ini";
  const std::string theirs = folder + "\\theirs.ini";
  WriteFileBytes(ours, c.file);
  WriteFileBytes(theirs, c.file);
  // All-null arguments flush the copy of the file that the profile functions may cache. The file
  // was just replaced under a name the previous case also used, so a cached copy would be stale.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
  ++totals.files;
  int differences = Compare(ours, theirs, c, "as read", totals);
  for (std::size_t i = 0; i < c.ops.size(); ++i) {
    const Op& op = c.ops[i];
    ++totals.operations;
    // A read needs no action here, because the comparison below reads its section and key through
    // both.
    if (op.write) {
      ini::IniFile(ours).WriteString(op.section, op.key, op.value);
      WritePrivateProfileStringA(op.section.c_str(), op.key.c_str(), op.value.c_str(),
                                 theirs.c_str());
      // Flushes the write, so that the next reads come from the file itself.
      WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
    }
    differences += Compare(ours, theirs, c, "after op " + std::to_string(i + 1), totals);
  }
  totals.differences += differences;
  return differences;
}

Op Read(std::string section, std::string key) {
  return {false, std::move(section), std::move(key), ""};
}
Op Write(std::string section, std::string key, std::string value) {
  return {true, std::move(section), std::move(key), std::move(value)};
}

// Starts with the byte order mark FF FE and puts the low byte first: U+5355 becomes 55 53. One
// wchar_t gives one unit, which fits the 16-bit wchar_t of Windows.
std::string Utf16Le(const std::wstring& text) {
  std::string out("\xFF\xFE");
  for (wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

// Each row pairs a file that shows one peculiarity with writes that touch it, so both reading it
// and editing around it are compared.
std::vector<Case> TableOfFiles() {
  const std::string dbcs_bracket = "\x81\x5D";     // trail byte ']'
  const std::string dbcs_backslash = "\xB5\x5C";   // trail byte '\'
  const std::string dbcs_letter = "\xC4\x41";      // trail byte 'A'
  const std::string chinese = "\xB5\xA5\xCE\xBB";  // 单位
  std::vector<Case> cases = {
      {"plain",
       "[server]\r\nSERVERIPL=abc\r\nDATABASEL=pos\r\n",
       {Write("server", "DATABASEL", "shop"), Write("server", "USERIDSAL", "sa"),
        Write("unitsinfo", "UNITNAME", chinese)}},
      {"new_file", "", {Write("server", "SERVERIPL", "x"), Write("unitsinfo", "STORENAME", "y")}},
      {"blanks",
       "[ s ]\r\n  k1  =  a b  \r\n\tk2\t=\tv\t\r\nk3= \r\n",
       {Write("s", "k1", "c"), Write("s", "k3", "d")}},
      {"quotes",
       "[s]\r\na=\"x y\"\r\nb='z'\r\nc=\"x'\r\nd=\"\r\ne=''\r\nf=a\"b\"\r\n",
       {Write("s", "a", "q"), Write("s", "g", "\"quoted\"")}},
      {"comments",
       "; top\r\n[s]\r\n;a=1\r\n  ;b=2\r\n#c=3\r\nd=4;5\r\n",
       {Write("s", "a", "x"), Write("s", "#c", "y")}},
      {"no_equals", "[s]\r\nalone\r\nb=2\r\n", {Write("s", "alone", "v")}},
      {"duplicates",
       "[s]\r\nk=1\r\nk=2\r\n[t]\r\nk=3\r\n[s]\r\nk=4\r\nm=5\r\n",
       {Write("s", "k", "9"), Write("s", "m", "8")}},
      {"letter_case",
       "[SeRvEr]\r\nDatabaseL=x\r\n",
       {Write("server", "DATABASEL", "y"), Write("SERVER", "databasel", "z")}},
      {"lf", "[s]\na=1\nb=2\n", {Write("s", "c", "3"), Write("t", "d", "4")}},
      {"lone_cr", "[s]\ra=1\rb=2\r", {Write("s", "c", "3"), Write("t", "d", "4")}},
      {"no_final_line_end", "[s]\r\na=1", {Write("s", "b", "2")}},
      {"dbcs_trail_bytes",
       "[" + dbcs_bracket + "]\r\nk=" + dbcs_backslash + "\r\n" + dbcs_letter + "=v\r\n",
       {Write(dbcs_bracket, "k", chinese), Write(dbcs_bracket, dbcs_letter, "w"),
        Write("\xC4\x61", "k", "other")}},
      {"utf8_mark",
       "\xEF\xBB\xBF[s]\r\nk=\xE5\x8D\x95\xE4\xBD\x8D\r\n",
       {Write("s", "k", chinese), Write("s", "n", "new")}},
      {"utf16_mark",
       Utf16Le(L"[s]\r\nk=\u5355\u4F4D\r\n"),
       {Write("s", "k", chinese), Write("s", "n", "new")}},
      {"invalid_bytes",
       "[s]\r\nk=\x80\xFF\x81\x30\r\n",
       {Write("s", "m", "v")},
       "bytes that are no code page 936 text: the store keeps them, Wine makes them '?'"},
  };
  // 2047 is the longest value PlatformRead can return whole, so 2048 and 3000 must be cut alike on
  // both sides. Each value is then overwritten with one of the same length.
  for (int length : {2046, 2047, 2048, 3000}) {
    cases.push_back({"value_" + std::to_string(length),
                     "[s]\r\nk=" + std::string(static_cast<std::size_t>(length), 'v') + "\r\n",
                     {Write("s", "k", std::string(static_cast<std::size_t>(length), 'w'))}});
  }
  return cases;
}

// Generated files and operations, repeatable from the seed.
std::vector<Case> RandomCases(int count, unsigned seed) {
  // The same seed gives the same cases only with the same build: the standard fixes the output of
  // mt19937, but neither that of uniform_int_distribution nor the order in which the arguments of
  // one call are evaluated.
  std::mt19937 random(seed);
  // `from` must not be empty, or size() - 1 would wrap around to a huge bound.
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // Small pools make the operations often hit names that are in the file. "server" and "SERVER"
  // name one section, which also yields duplicate sections.
  const std::vector<std::string> sections = {"server", "SERVER", "unitsinfo", "misc",
                                             "\xC3\xC5\xB5\xEA"};
  const std::vector<std::string> keys = {"SERVERIPL", "databasel",        "USERIDSAL",
                                         "k",         "\xC3\xFB\xB3\xC6", "UNITNAME"};
  // Includes values that a read may change: quoted ones lose their quotes, and the 2100 letters
  // exceed the 2047-byte limit.
  const std::vector<std::string> values = {
      "",    "x",     "a b", "198.51.100.1", "\xB5\xA5\xCE\xBB",    "p;q", "#h",
      "v=w", "\"q\"", "'s'", "\"x'",         std::string(2100, 'L')};
  const std::vector<std::string> blanks = {"", " ", "  ", "\t"};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
  std::vector<Case> cases;
  for (int n = 0; n < count; ++n) {
    // `known_difference` stays null, so no mismatch in a generated case is excused.
    Case c{"random_" + std::to_string(n), "", {}};
    const std::string end = pick(ends);
    // With zero sections the file is empty, and the first write has to create everything.
    const int section_count = std::uniform_int_distribution<int>(0, 3)(random);
    for (int s = 0; s < section_count; ++s) {
      c.file += "[" + pick(sections) + "]" + end;
      const int lines = std::uniform_int_distribution<int>(0, 5)(random);
      for (int l = 0; l < lines; ++l) {
        // Comments, blank lines and bare keys each get one of seven outcomes; the other four give
        // a key with a value.
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
          case 0:
            c.file += "; " + pick(values) + end;
            break;
          case 1:
            c.file += end;
            break;
          case 2:
            c.file += pick(keys) + end;  // a key without '='
            break;
          default:
            c.file += pick(blanks) + pick(keys) + pick(blanks) + "=" + pick(blanks) + pick(values) +
                      pick(blanks) + end;
        }
      }
    }
    const int ops = std::uniform_int_distribution<int>(1, 8)(random);
    for (int o = 0; o < ops; ++o) {
      // One outcome in four is a read, so about three quarters of the steps are writes.
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        c.ops.push_back(Read(pick(sections), pick(keys)));
      } else {
        c.ops.push_back(Write(pick(sections), pick(keys), pick(values)));
      }
    }
    cases.push_back(c);
  }
  return cases;
}

}  // namespace

// Exits with 0 when the two agree apart from known differences, 1 when a case differs otherwise,
// and 2 when the code page is wrong and nothing was compared.
int main(int argc, char* argv[]) {
  // The functions ending in A interpret bytes in the process's ANSI code page; under another one
  // the double-byte names would be split differently.
  if (GetACP() != 936) {
    std::printf("FAIL: the ANSI code page is %u, not 936: run under a zh_CN locale\n", GetACP());
    return 2;
  }
  // atoi gives 0 for text that is no number, and then only the table is run.
  const int random_count = argc > 1 ? std::atoi(argv[1]) : 300;
  // The process id keeps runs at the same time out of each other's files.
  const std::string folder = (std::filesystem::temp_directory_path() /
                              ("profile_diff." + std::to_string(GetCurrentProcessId())))
                                 .string();
  std::filesystem::create_directories(folder);

  Totals table, generated;
  int failed_cases = 0;
  std::printf("table of files\n");
  for (const Case& c : TableOfFiles()) {
    const int differences = Run(c, folder, table);
    if (differences > 0 && c.known_difference != nullptr) {
      std::printf("  %s: known difference: %s\n", c.name.c_str(), c.known_difference);
      // Run has already added these to the differences, so they are moved rather than counted
      // twice.
      table.differences -= differences;
      table.known += differences;
    } else {
      // Adds one per case, however many values differed in it.
      failed_cases += differences > 0;
    }
  }
  std::printf("random sequences (seed 2026)\n");
  for (const Case& c : RandomCases(random_count, 2026))
    failed_cases += Run(c, folder, generated) > 0;
  std::filesystem::remove_all(folder);

  for (const auto& [name, t] : {std::pair<const char*, Totals&>{"table", table},
                                std::pair<const char*, Totals&>{"random", generated}}) {
    std::printf("%-7s files %d, operations %d, values compared %ld, differences %d, known %d\n",
                name, t.files, t.operations, t.comparisons, t.differences, t.known);
  }
  return failed_cases == 0 ? 0 : 1;
}
