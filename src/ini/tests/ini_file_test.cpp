// config.ini read and written a value at a time through the INI layer.
// What the platform does with the file itself (permissions, owners, links,
// full disks, programs holding it) is tested in src/platform/tests.
#include <gtest/gtest.h>

#include "ini/tests/profile_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/errors.h"
#include "settings/value_rules.h"
#include "test_support/test_support.h"

namespace storeconfig::ini {
namespace {

using test_support::ListDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr char kOld[] = "; store 12\r\n[server]\r\nDATABASEL=old\r\n";
constexpr char kNew[] = "; store 12\r\n[server]\r\nDATABASEL=new\r\n";

TEST(IniFile, ReadingAMissingFileGivesTheDefaultAndCreatesNothing) {
  TempDir dir;
  const IniFile ini(dir.File("config.ini"));
  EXPECT_EQ(ini.ReadString("server", "DATABASEL", ""), "");
  EXPECT_EQ(ini.ReadString("server", "DATABASEL", "fallback"), "fallback");
  EXPECT_EQ(ListDir(dir.path()), "");
}

TEST(IniFile, ReadsAndWritesThroughTheFile) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("SERVER", "databasel", ""), "old");
  EXPECT_EQ(ini.ReadString("server", "USERIDSAL", "none"), "none");
  ini.WriteString("server", "DATABASEL", "new");
  EXPECT_EQ(ReadBytes(path), kNew);
  // Every write is on disk at once: a second reader sees it.
  EXPECT_EQ(IniFile(path).ReadString("server", "DATABASEL", ""), "new");
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

TEST(IniFile, RefusesLineBreaksBeforeTouchingTheFile) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  IniFile ini(path);
  EXPECT_THROW(ini.WriteString("server", "DATABASEL", "a\r\n[x]\r\nb=c"), std::invalid_argument);
  EXPECT_EQ(ReadBytes(path), kOld);
}

std::string Utf16Le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// A file marked UTF-8 or UTF-16 is read in its encoding; values come and go
// in code page 936; the file keeps its mark, its encoding and its other bytes.
TEST(IniFile, FilesWithAByteOrderMark) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string utf8_bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"utf8",
       utf8_bom + "; \xF0\x9F\x98\x80 note\r\n[\xE9\x97\xA8\xE5\xBA\x97]\r\nK=\xE5\x8D\x95 "
                  "\xF0\x9F\x98\x80\r\n",
       utf8_bom + "; \xF0\x9F\x98\x80 note\r\n[\xE9\x97\xA8\xE5\xBA\x97]\r\nK=\xE4\xBD\x8D\r\n"},
      {"utf16le", "\xFF\xFE" + Utf16Le(u"; \U0001F600 note\r\n[门店]\r\nK=单 \U0001F600\r\n"),
       "\xFF\xFE" + Utf16Le(u"; \U0001F600 note\r\n[门店]\r\nK=位\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("config.ini");
    WriteBytes(path, c.before);
    IniFile ini(path);
    const std::string store = "\xC3\xC5\xB5\xEA";  // 门店 in code page 936
    // A character without a code page 936 form reads as '?' for each of
    // its UTF-16 units, as Windows converts it.
    EXPECT_EQ(ini.ReadString(store, "k", ""), "\xB5\xA5 ??");
    // Written back as read, the value keeps the characters code page 936 lacks.
    ini.WriteString(store, "K", "\xB5\xA5 ??");
    EXPECT_EQ(ReadBytes(path), c.before);
    ini.WriteString(store, "K", "\xCE\xBB");  // 位
    EXPECT_EQ(ReadBytes(path), c.after);
    EXPECT_EQ(ini.ReadString(store, "K", ""), "\xCE\xBB");
    ini.WriteString("new", "N", "\xB5\xA5");  // 单, in a new section
    EXPECT_EQ(ini.ReadString("new", "N", ""), "\xB5\xA5");
    EXPECT_TRUE(ReadBytes(path).starts_with(c.before.substr(0, 2)));
  }
}

#ifndef _WIN32
// A file this user may not read is never replaced: the save could not read
// what it must keep. (What the platform does with the file itself is in
// src/platform/tests/replace_file_test.cpp.)
using IniFilePermissions = test_support::UnprivilegedFolder;

TEST_F(IniFilePermissions, UnreadableFileIsReportedAndNeverOverwritten) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(path_.c_str(), 0200), 0);
  const std::string unreadable =
      "Unable to read " + path_ + ": " + std::generic_category().message(EACCES);
  EXPECT_EQ(
      test_support::RunUnprivileged([&] { IniFile(path_).ReadString("server", "DATABASEL", ""); }),
      unreadable);
  // The write could not read what it must keep, and says so.
  EXPECT_EQ(test_support::RunUnprivileged(
                [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); }),
            unreadable);
  EXPECT_EQ(ReadBytes(path_), kOld);
}

#endif

}  // namespace
}  // namespace storeconfig::ini
