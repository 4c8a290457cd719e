#include "settings/settings_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ini/ini_file.h"
#include "ini/ini_text.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/save_journal.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/scrambler.h"
#include "settings/trim.h"
#include "settings/value_rules.h"
#include "test_support/test_support.h"

namespace storeconfig::settings {
namespace {

using test_support::CurrentDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Calls = std::vector<std::pair<std::string, std::string>>;

const std::string kMissing = "'$' is not a valid integer value";

using test_support::ConfigText;
using test_support::Stored;

// The sample settings as a file stores them.
test_support::Values GoodValues() {
  test_support::Values stored = test_support::kSampleSettings;
  for (const char* secret : {"SERVERIPL", "USERPASSL"}) stored[secret] = Stored(stored.at(secret));
  return stored;
}

using LoadResult = test_support::Loaded;
LoadResult Load() { return test_support::LoadAll(); }

TEST(Trim, RemovesBytesUpTo32AtBothEndsOnly) {
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(" \t\r\n"), "");
  EXPECT_EQ(Trim(std::string("\0\x01 a b\x1F\x20", 7)), "a b");
  EXPECT_EQ(Trim("\x21x\x7F"), "\x21x\x7F");
  // A full-width blank of code page 936 is a double-byte character: kept.
  EXPECT_EQ(Trim("\xA1\xA1x\xA1\xA1 "), "\xA1\xA1x\xA1\xA1");
}

class SettingsFile : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("config.ini"); }
  void WriteConfig(const test_support::Values& values) { WriteBytes(Path(), ConfigText(values)); }
  TempDir dir_;
  CurrentDir cwd_{dir_.path()};
};

TEST_F(SettingsFile, PathIsTheCurrentFolderAndConfigIni) {
  EXPECT_EQ(ConfigFilePath(),
            std::filesystem::current_path().string() + test_support::kSeparator + "config.ini");
  TempDir other;
  CurrentDir moved(other.path());
  EXPECT_EQ(ConfigFilePath(), other.File("config.ini"));
}

TEST_F(SettingsFile, LoadHandsOverTheSixValuesInOrder) {
  WriteConfig(GoodValues());
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls, (Calls{{"UNITNAME", "\xB5\xA5\xCE\xBB"},
                            {"STORENAME", "\xC3\xC5\xB5\xEA 7"},
                            {"SERVERIPL", "192.0.2.5"},
                            {"DATABASEL", "pos"},
                            {"USERIDSAL", "sa"},
                            {"USERPASSL", "pw"}}));
}

TEST_F(SettingsFile, MissingFileFillsThePlainFieldsAndFailsWithDollar) {
  const LoadResult r = Load();
  EXPECT_EQ(r.error, kMissing);
  EXPECT_EQ(r.calls,
            (Calls{{"UNITNAME", ""}, {"STORENAME", ""}, {"DATABASEL", ""}, {"USERIDSAL", ""}}));
  EXPECT_FALSE(test_support::Exists(Path()));
}

// A value that does not unscramble is skipped; every other value still
// arrives, so that a save does not blank them; the first failure is raised.
TEST_F(SettingsFile, BadScrambledValuesAreSkippedAndTheFirstFailureRaised) {
  struct Case {
    const char* name;
    std::optional<std::string> server;  // nothing: leave the good value
    std::optional<std::string> password;
    std::string error;
    std::vector<std::string> skipped;
  };
  const std::string marker(kValueMarker);
  const Case cases[] = {
      {"bad_address",
       marker + "00ZZ",
       std::nullopt,
       "'$ZZ' is not a valid integer value",
       {"SERVERIPL"}},
      {"bad_password",
       std::nullopt,
       marker + "XY",
       "'$XY' is not a valid integer value",
       {"USERPASSL"}},
      {"both_bad_first_wins",
       marker + "0G",
       marker + "XY",
       "'$0G' is not a valid integer value",
       {"SERVERIPL", "USERPASSL"}},
      {"bare_marker", marker, std::nullopt, kMissing, {"SERVERIPL"}},
      {"stored_in_plain", "192.0.2.1", std::nullopt, kMissing, {"SERVERIPL"}},
      {"empty", "", "", kMissing, {"SERVERIPL", "USERPASSL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto values = GoodValues();
    if (c.server) values["SERVERIPL"] = *c.server;
    if (c.password) values["USERPASSL"] = *c.password;
    WriteConfig(values);
    const LoadResult r = Load();
    EXPECT_EQ(r.error, c.error);
    Calls expected{{"UNITNAME", "\xB5\xA5\xCE\xBB"},
                   {"STORENAME", "\xC3\xC5\xB5\xEA 7"},
                   {"SERVERIPL", "192.0.2.5"},
                   {"DATABASEL", "pos"},
                   {"USERIDSAL", "sa"},
                   {"USERPASSL", "pw"}};
    std::erase_if(expected, [&](const auto& call) {
      return std::find(c.skipped.begin(), c.skipped.end(), call.first) != c.skipped.end();
    });
    EXPECT_EQ(r.calls, expected);
  }
}

TEST_F(SettingsFile, MissingKeysAndSections) {
  WriteBytes(Path(), "[server]\r\nSERVERIPL=" + Stored("h") + "\r\n");
  LoadResult r = Load();
  EXPECT_EQ(r.error, kMissing);  // USERPASSL is missing
  EXPECT_EQ(r.calls, (Calls{{"UNITNAME", ""},
                            {"STORENAME", ""},
                            {"SERVERIPL", "h"},
                            {"DATABASEL", ""},
                            {"USERIDSAL", ""}}));
}

// How each key was found: missing, cut by the read, or whole.
TEST_F(SettingsFile, LoadTellsHowItFoundEachKey) {
  using Findings = std::vector<std::pair<std::string, Found>>;
  const auto findings = [] {
    Findings out;
    try {
      LoadSettings(ConfigFilePath(), [&](std::string_view key, const std::string&, Found found) {
        out.emplace_back(std::string(key), found);
      });
    } catch (const EConvertError&) {
      // a missing secret: not handed over
    }
    return out;
  };
  EXPECT_EQ(findings(), (Findings{{"UNITNAME", Found::kNot},
                                  {"STORENAME", Found::kNot},
                                  {"DATABASEL", Found::kNot},
                                  {"USERIDSAL", Found::kNot}}));
  auto values = GoodValues();
  values["UNITNAME"] = std::string(2048, 'u');
  values["STORENAME"] = std::string(ini::kMaxValueLength, 's');
  values["USERIDSAL"] = "";
  values["USERPASSL"] = Stored(std::string(1100, 'p'));
  std::string text = ConfigText(values);
  text.erase(text.find("DATABASEL="), std::string_view("DATABASEL=pos\r\n").size());
  WriteBytes(Path(), text);
  EXPECT_EQ(findings(), (Findings{{"UNITNAME", Found::kCut},
                                  {"STORENAME", Found::kWhole},
                                  {"SERVERIPL", Found::kWhole},
                                  {"DATABASEL", Found::kNot},
                                  {"USERIDSAL", Found::kWhole},
                                  {"USERPASSL", Found::kCut}}));
  // What they hand over is what the load without findings hands over.
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.values().at("UNITNAME"), std::string(ini::kMaxValueLength, 'u'));
  EXPECT_EQ(r.values().at("DATABASEL"), "");
}

TEST_F(SettingsFile, ScrambledValuesAreTrimmedAndTheirMarkerIsNotChecked) {
  auto values = GoodValues();
  // A different marker of the same length, and blanks (a tab too) around the value.
  values["SERVERIPL"] = "  \t0000000000000000" + ScrambleText("h1", kCodecKey) + " \t";
  values["USERPASSL"] = "\"" + Stored("p") + "\"";
  WriteConfig(values);
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls[2], (std::pair<std::string, std::string>{"SERVERIPL", "h1"}));
  EXPECT_EQ(r.calls[5], (std::pair<std::string, std::string>{"USERPASSL", "p"}));
}

TEST_F(SettingsFile, PlainValuesArriveExactlyAsRead) {
  auto values = GoodValues();
  values["DATABASEL"] =
      "\x01"
      "db\x02";  // control bytes that Trim would remove
  values["USERIDSAL"] = std::string(3000, 'u');
  WriteConfig(values);
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls[3].second,
            "\x01"
            "db\x02");
  EXPECT_EQ(r.calls[4].second, std::string(2047, 'u'));
}

TEST_F(SettingsFile, SaveCreatesTheFileInTheOrderOfTheSave) {
  Calls asked;
  SaveSettings(ConfigFilePath(), [&](std::string_view key) {
    // Asked one by one, just before each value is written; the file itself
    // is replaced once, after the last.
    asked.emplace_back(std::string(key), test_support::Exists(Path()) ? "file" : "no file");
    const std::map<std::string, std::string> typed = {
        {"SERVERIPL", " 192.0.2.11 "}, {"DATABASEL", "\tpos\t"},          {"USERIDSAL", "sa"},
        {"USERPASSL", "  "},           {"UNITNAME", " \xB5\xA5\xCE\xBB"}, {"STORENAME", "s 1 "}};
    return typed.at(std::string(key));
  });
  std::vector<std::string> order;
  for (const auto& [key, file] : asked) {
    order.push_back(key);
    EXPECT_EQ(file, "no file") << key;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"SERVERIPL", "DATABASEL", "USERIDSAL", "USERPASSL",
                                             "UNITNAME", "STORENAME"}));

  const std::string file = ReadBytes(Path());
  const std::string server = *ini::FindValue(file, "server", "SERVERIPL");
  const std::string password = *ini::FindValue(file, "server", "USERPASSL");
  // Marker, start value and one pair per byte: 18 + 2n bytes.
  ASSERT_EQ(server.size(), 18u + 2 * 10);
  ASSERT_EQ(password.size(), 18u);
  EXPECT_EQ(server.substr(0, 16), kValueMarker);
  EXPECT_EQ(password.substr(0, 16), kValueMarker);
  EXPECT_EQ(UnscrambleText(server.substr(16), kCodecKey), "192.0.2.11");
  EXPECT_EQ(file, "[server]\r\nSERVERIPL=" + server +
                      "\r\nDATABASEL=pos\r\nUSERIDSAL=sa\r\nUSERPASSL=" + password +
                      "\r\n[unitsinfo]\r\nUNITNAME=\xB5\xA5\xCE\xBB\r\nSTORENAME=s 1\r\n");

  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls, (Calls{{"UNITNAME", "\xB5\xA5\xCE\xBB"},
                            {"STORENAME", "s 1"},
                            {"SERVERIPL", "192.0.2.11"},
                            {"DATABASEL", "pos"},
                            {"USERIDSAL", "sa"},
                            {"USERPASSL", ""}}));
}

TEST_F(SettingsFile, EmptyFieldsSaveAndLoadWithoutError) {
  SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string(); });
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls, (Calls{{"UNITNAME", ""},
                            {"STORENAME", ""},
                            {"SERVERIPL", ""},
                            {"DATABASEL", ""},
                            {"USERIDSAL", ""},
                            {"USERPASSL", ""}}));
}

TEST_F(SettingsFile, SaveKeepsEveryOtherByteOfTheFile) {
  const std::string before =
      "; store 12, written by hand\n"
      "[unitsinfo]\n"
      "UNITNAME = old unit ; not a comment\n"
      "OTHER=\xFF\x80 kept\n"
      "\n"
      "[server]\n"
      "  DatabaseL=old\n"
      "TIMEOUT=30\n"
      "\n"
      "[extra]\n"
      "STORENAME=not ours\n";
  WriteBytes(Path(), before);
  const std::map<std::string, std::string> typed = {{"SERVERIPL", "h"},   {"DATABASEL", "db"},
                                                    {"USERIDSAL", "u"},   {"USERPASSL", "p"},
                                                    {"UNITNAME", "unit"}, {"STORENAME", "store"}};
  SaveSettings(ConfigFilePath(), [&](std::string_view key) { return typed.at(std::string(key)); });
  const std::string after = ReadBytes(Path());
  const std::string server = *ini::FindValue(after, "server", "SERVERIPL");
  const std::string password = *ini::FindValue(after, "server", "USERPASSL");
  EXPECT_EQ(after,
            "; store 12, written by hand\n"
            "[unitsinfo]\n"
            "UNITNAME = unit\n"
            "OTHER=\xFF\x80 kept\n"
            "STORENAME=store\n"
            "\n"
            "[server]\n"
            "  DatabaseL=db\n"
            "TIMEOUT=30\n"
            "SERVERIPL=" +
                server +
                "\n"
                "USERIDSAL=u\n"
                "USERPASSL=" +
                password +
                "\n"
                "\n"
                "[extra]\n"
                "STORENAME=not ours\n");
}

TEST_F(SettingsFile, TwoSavesWriteAllSixKeysAndScrambleAfresh) {
  const auto provider = [](std::string_view key) { return std::string(key) + "-v"; };
  SaveSettings(ConfigFilePath(), provider);
  const std::string first = ReadBytes(Path());
  // Drawn from the clock: the start value differs from the first save's as a rule.
  std::string second;
  for (int attempt = 0; attempt < 20 && (second.empty() || second == first); ++attempt) {
    SaveSettings(ConfigFilePath(), provider);
    second = ReadBytes(Path());
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), second.size());
  const LoadResult r = Load();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.calls.size(), 6u);
  for (const auto& [key, text] : r.calls) EXPECT_EQ(text, key + "-v");
}

TEST_F(SettingsFile, SaveFollowsTheCurrentFolder) {
  TempDir other;
  SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string("a"); });
  {
    CurrentDir moved(other.path());
    SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string("b"); });
  }
  EXPECT_EQ(ini::FindValue(ReadBytes(Path()), "server", "DATABASEL"), "a");
  EXPECT_EQ(ini::FindValue(ReadBytes(other.File("config.ini")), "server", "DATABASEL"), "b");
}

// What a save that died left beside the file (a copy of it, the scrambled
// password included) goes with the next save; files of the operator's stay.
TEST_F(SettingsFile, TheNextSaveRemovesWhatADeadSaveLeft) {
  WriteConfig(GoodValues());
  WriteBytes(dir_.File(".config.ini.saving-Ab3xYz"), ReadBytes(Path()));
  WriteBytes(dir_.File(".config.ini.backup"), "mine");
  WriteBytes(dir_.File("config.ini.saving-Ab3xYz"), "mine too");
  SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string("a"); });
  EXPECT_EQ(test_support::ListDir(dir_.path()),
            ".config.ini.backup config.ini config.ini.saving-Ab3xYz");
}

// The window's load finishes a save of the operator's that was cut off
// while it rewrote the file where it stands; a journal that is not applied
// is told in the error box, after every value is handed over, and the file
// stays as it is.
TEST_F(SettingsFile, TheLoadFinishesACutSaveAndTellsOfAJournalItDoesNotApply) {
  test_support::Values it = test_support::kItSettings;
  for (const char* secret : {"SERVERIPL", "USERPASSL"}) it[secret] = Stored(it.at(secret));
  const std::string old_text = ConfigText(GoodValues());
  const std::string new_text = ConfigText(it) + "; " + std::string(5000, 'x') + "\r\n";
  const std::string journal = dir_.File(".config.ini.journal");
  struct Case {
    const char* name;
    std::string file;  // as the kill left it
    bool planted;      // by another user, who may not write the file
    std::string after;
    std::optional<std::string> error;
  };
  const std::string cut = new_text.substr(0, 4096);
  std::vector<Case> cases = {
      {"cut mid-rewrite", cut, false, new_text, std::nullopt},
      {"edited since the cut", old_text + "; IT\r\n", false, old_text + "; IT\r\n",
       " was changed after a save was cut off: it is kept as it is"},
  };
#ifndef _WIN32
  if (::geteuid() == 0) {
    cases.push_back({"planted by another user", cut, true, cut,
                     ".config.ini.journal is not applied: it belongs to user 65534"});
  }
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(), old_text);
    WriteBytes(journal,
               platform::journal::Compose(platform::detail::FileIdentity(platform::File(Path())),
                                          old_text, new_text));
    std::FILE* out = std::fopen(Path().c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    std::fwrite(c.file.data(), 1, c.file.size(), out);
    std::fclose(out);
    std::filesystem::resize_file(Path(), c.file.size());
#ifndef _WIN32
    if (c.planted) {
      ASSERT_EQ(::chown(journal.c_str(), test_support::kNobody, test_support::kNobody), 0);
    }
#endif
    const LoadResult r = Load();
    EXPECT_EQ(r.calls.size(), 6u);
    if (c.error) {
      ASSERT_TRUE(r.error);
      EXPECT_NE(r.error->find(*c.error), std::string::npos) << *r.error;
    } else {
      EXPECT_EQ(r.error, std::nullopt);
    }
    EXPECT_EQ(ReadBytes(Path()), c.after);
    if (!c.planted) {
      EXPECT_EQ(r.values().at("UNITNAME"), c.after == new_text
                                               ? test_support::kItSettings.at("UNITNAME")
                                               : "\xB5\xA5\xCE\xBB");
    }
    std::filesystem::remove(journal);
  }
}

TEST_F(SettingsFile, LineBreakInAFieldIsRefusedNamingTheKey) {
  WriteConfig(GoodValues());
  const std::string before = ReadBytes(Path());
  try {
    SaveSettings(ConfigFilePath(), [](std::string_view key) {
      return key == "SERVERIPL" ? std::string("h") : std::string("a\nb");
    });
    FAIL() << "no exception";
  } catch (const ValueRefused& e) {
    EXPECT_NE(std::string(e.what()).find("DATABASEL"), std::string::npos) << e.what();
  }
  // Nothing was written, not even SERVERIPL before it: a save is whole or none.
  EXPECT_EQ(ReadBytes(Path()), before);
}

// A value longer than a read gives back is refused before anything is
// written: 2047 bytes as stored, for a secret 18 + 2n of them.
TEST_F(SettingsFile, NoValueIsSavedThatReadsBackCut) {
  WriteConfig(GoodValues());
  const std::string before = ReadBytes(Path());
  struct Case {
    std::string key;
    std::size_t length;
    bool saved;
  };
  const Case cases[] = {{"DATABASEL", 2047, true},
                        {"DATABASEL", 2048, false},
                        {"USERPASSL", 1014, true},
                        {"USERPASSL", 1015, false},
                        {"SERVERIPL", 1015, false}};
  for (const Case& c : cases) {
    WriteBytes(Path(), before);
    const std::string text(c.length, 'v');
    try {
      SaveSettings(ConfigFilePath(),
                   [&](std::string_view key) { return key == c.key ? text : std::string("x"); });
      EXPECT_TRUE(c.saved) << c.key << " " << c.length;
      EXPECT_EQ(Load().values().at(c.key), text) << c.key << " " << c.length;
    } catch (const ValueRefused& e) {
      EXPECT_FALSE(c.saved) << c.key << " " << c.length;
      EXPECT_EQ(e.rule(), SaveRule::kReadLimit);
      EXPECT_EQ(e.key(), c.key);
      EXPECT_EQ(ReadBytes(Path()), before) << c.key << " " << c.length;
    }
  }
}

#ifdef _WIN32
// A store's folder may have any name Windows can hold, characters that
// code page 936 lacks included (here Korean ones): the file is read and
// saved there, and a message names the folder in code page 936, with "?"
// for each character it cannot hold.
TEST_F(SettingsFile, AFolderOfAnyNameIsReached) {
  const std::filesystem::path folder =
      std::filesystem::path(dir_.path()) / L"\u95E8\u5E97 \uBD84\uC810";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  CurrentDir moved(folder);
  WriteBytes(folder / "config.ini", ConfigText(GoodValues()));
  EXPECT_EQ(Load().values(), test_support::Values({{"UNITNAME", "\xB5\xA5\xCE\xBB"},
                                                   {"STORENAME", "\xC3\xC5\xB5\xEA 7"},
                                                   {"SERVERIPL", "192.0.2.5"},
                                                   {"DATABASEL", "pos"},
                                                   {"USERIDSAL", "sa"},
                                                   {"USERPASSL", "pw"}}));
  EXPECT_EQ(SetSettings(ConfigFilePath(), {{"DATABASEL", "new"}}),
            std::vector<std::string_view>{"DATABASEL"});
  EXPECT_EQ(ini::FindValue(ReadBytes(folder / "config.ini"), "server", "DATABASEL"), "new");
  EXPECT_EQ(test_support::ListDir(folder), "config.ini");

  std::filesystem::remove(folder / "config.ini");
  std::filesystem::create_directory(folder / "config.ini");
  EXPECT_EQ(Load().error, "Unable to read " + dir_.path() + "\\\xC3\xC5\xB5\xEA ??\\config.ini: " +
                              std::string(platform::kNotARegularFile));
}

// A store folder past the system's MAX_PATH of 260 characters, as a store's
// share or a deep folder of the client application's has it: the window's
// load and save reach config.ini there, leave nothing beside it, and a
// message names the path as the folder is named.
TEST_F(SettingsFile, AFolderPastMaxPathIsReached) {
  std::filesystem::path folder = std::filesystem::path(dir_.path());
  std::string shown = dir_.path();  // in code page 936
  for (int i = 0; i < 6; ++i) {
    const std::wstring name = L"\u95E8\u5E97" + std::wstring(48, static_cast<wchar_t>(L'a' + i));
    folder /= name;
    shown += "\\\xC3\xC5\xB5\xEA" + std::string(48, static_cast<char>('a' + i));
  }
  ASSERT_GT(folder.native().size(), 300u);
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  CurrentDir moved(folder);
  ASSERT_EQ(ConfigFilePath(), folder / "config.ini");
  SaveSettings(ConfigFilePath(), [](std::string_view key) {
    return test_support::kSampleSettings.at(std::string(key));
  });
  EXPECT_EQ(Load().values(), test_support::kSampleSettings);
  EXPECT_EQ(SetSettings(ConfigFilePath(), {{"DATABASEL", "new"}}),
            std::vector<std::string_view>{"DATABASEL"});
  EXPECT_EQ(ini::FindValue(ReadBytes(folder / "config.ini"), "server", "DATABASEL"), "new");
  EXPECT_EQ(test_support::ListDir(folder), "config.ini");

  std::filesystem::remove(folder / "config.ini");
  std::filesystem::create_directory(folder / "config.ini");
  EXPECT_EQ(Load().error,
            "Unable to read " + shown + "\\config.ini: " + std::string(platform::kNotARegularFile));
}
#endif

#ifndef _WIN32
// A read-only config.ini refuses the save before it asks for the first
// value: nothing changes.
TEST_F(SettingsFile, ReadOnlyFileRefusesTheSaveAtItsFirstWrite) {
  WriteConfig(GoodValues());
  const std::string before = ReadBytes(Path());
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
  int asked = 0;
  const std::string message = test_support::RunUnprivileged([&] {
    SaveSettings(ConfigFilePath(), [&](std::string_view) {
      ++asked;
      if (asked > 1) throw std::runtime_error("asked again after the refusal");
      return std::string("x");
    });
  });
  EXPECT_EQ(message,
            "Unable to write to " + Path() + ": " + std::generic_category().message(EACCES));
  EXPECT_EQ(ReadBytes(Path()), before);
}

// A save that fails at its write (a full disk, here a file-size limit)
// leaves the old file byte for byte.
TEST_F(SettingsFile, AFailedWriteLeavesTheOldFile) {
  WriteConfig(GoodValues());
  const std::string before = ReadBytes(Path());
  const std::string message = test_support::RunWithFileSizeLimit(before.size() + 40, [] {
    SaveSettings(ConfigFilePath(), [](std::string_view key) {
      return key == "USERPASSL" ? std::string(900, 'p') : std::string("new");
    });
  });
  EXPECT_EQ(message,
            "Unable to write to " + Path() + ": " + std::generic_category().message(EFBIG));
  EXPECT_EQ(ReadBytes(Path()), before);
  EXPECT_EQ(test_support::ListDir(dir_.path()), "config.ini");
}

// A FIFO, a folder or a device named config.ini is refused at once:
// nothing blocks on opening it.
TEST_F(SettingsFile, OnlyARegularFileIsReadOrWritten) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(Path().c_str(), 0644), 0); }},
      {"folder", [&] { ASSERT_EQ(::mkdir(Path().c_str(), 0755), 0); }},
      {"device", [&] { ASSERT_EQ(::symlink("/dev/zero", Path().c_str()), 0); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Path());
    c.make();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(10);  // a hang fails the case instead of the suite
      int code = 0;
      try {
        LoadSettings(ConfigFilePath(), [](std::string_view, const std::string&) {});
        code = 1;
      } catch (const platform::EIniFileException& e) {
        if (std::string(e.what()) != "Unable to read " + Path() + ": it is not a regular file" &&
            std::string(c.name) != "folder") {
          code = 2;
        }
      } catch (const EConvertError&) {
        code = std::string(c.name) == "folder" ? 0 : 3;  // a folder reads as no file
      }
      try {
        SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string("x"); });
        code = 4;
      } catch (const platform::EIniFileException& e) {
        // The save could not read what it would have to keep.
        if (std::string(e.what()) != "Unable to read " + Path() + ": it is not a regular file") {
          code = 5;
        }
      }
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << c.name << ": it hung";
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
  }
}

// A save waits for the one that holds the lock, and a holder that dies
// never blocks the next.
TEST_F(SettingsFile, OneWriterAtATime) {
  WriteConfig(GoodValues());
  for (const bool dies : {false, true}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const platform::FileLock lock{platform::Path(Path())};
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
      std::this_thread::sleep_for(std::chrono::milliseconds(dies ? 5000 : 400));
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    if (dies) ::kill(holder, SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    SaveSettings(ConfigFilePath(), [](std::string_view) { return std::string("after"); });
    const auto waited = std::chrono::steady_clock::now() - start;
    if (dies) {
      EXPECT_LT(waited, std::chrono::seconds(3)) << "a dead holder blocked the save";
    } else {
      EXPECT_GE(waited, std::chrono::milliseconds(200)) << "the save did not wait";
    }
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(Load().values().at("DATABASEL"), "after");
    EXPECT_EQ(test_support::ListDir(dir_.path()), "config.ini") << "the lock leaves no file";
  }
}

// Killed at any moment during repeated saves from several processes at
// once, the file is never torn: it always parses, holds all six keys, and
// each value is one of those saved. A load meanwhile, and after, finds the
// six values of one save, never a mix of two.
TEST_F(SettingsFile, KillDuringSavesNeverTearsTheFile) {
  const std::vector<std::string> rounds = {"first", std::string(1000, 'L'), "third"};
  SaveSettings(ConfigFilePath(), [&](std::string_view) { return rounds[0]; });
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(0, 30000);
  int torn = 0;
  int mixed = 0;
  const auto count_mixes = [&] {
    const auto values = test_support::LoadAll().values();
    for (const auto& [key, value] : values) {
      if (value != values.begin()->second) ++mixed;
    }
  };
  constexpr std::size_t kSavers = 3;
  for (int kill_number = 0; kill_number < 25; ++kill_number) {
    std::vector<pid_t> savers;
    for (std::size_t saver = 0; saver < kSavers; ++saver) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        for (std::size_t i = saver;; ++i) {
          const std::string& value = rounds[i % rounds.size()];
          SaveSettings(ConfigFilePath(), [&](std::string_view) { return value; });
        }
      }
      savers.push_back(pid);
    }
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
    do {
      count_mixes();
    } while (std::chrono::steady_clock::now() < until);
    for (const pid_t pid : savers) ::kill(pid, SIGKILL);
    for (const pid_t pid : savers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }

    const std::string file = ReadBytes(Path());
    for (const auto& [section, key] :
         std::vector<std::pair<std::string, std::string>>{{"server", "SERVERIPL"},
                                                          {"server", "DATABASEL"},
                                                          {"server", "USERIDSAL"},
                                                          {"server", "USERPASSL"},
                                                          {"unitsinfo", "UNITNAME"},
                                                          {"unitsinfo", "STORENAME"}}) {
      const auto value = ini::FindValue(file, section, key);
      if (!value) {
        ++torn;
        continue;
      }
      const std::string plain = key == "SERVERIPL" || key == "USERPASSL"
                                    ? UnscrambleText(std::string_view(*value).substr(16), kCodecKey)
                                    : std::string(*value);
      if (std::find(rounds.begin(), rounds.end(), plain) == rounds.end()) ++torn;
    }
    count_mixes();
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(mixed, 0);
  // What a killed save left beside the file goes with the next save; a
  // file of the operator's stays.
  WriteBytes(dir_.File(".config.ini.backup"), "mine");
  SaveSettings(ConfigFilePath(), [&](std::string_view) { return rounds[0]; });
  EXPECT_EQ(test_support::ListDir(dir_.path()), ".config.ini.backup config.ini");
}

#endif

}  // namespace
}  // namespace storeconfig::settings
