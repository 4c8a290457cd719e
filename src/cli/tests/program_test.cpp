// What every command of storeconfig-cli shares, through the real executable:
// line ends, output encodings, --dir, folder names, errors, help, the locale.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/tests/cli_fixture.h"
#include "settings/build_settings.h"
#include "settings/settings.h"
#include "test_support/test_support.h"
#include "text/code_page_text.h"

using namespace storeconfig;

namespace {

using test_support::CurrentDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::kUnitGbk;
using cli::testing::Loaded;
using cli::testing::Result;
using cli::testing::ScopedVariable;

// Each line of the output and of the messages ends as the system's text
// does: CR LF on Windows, into a pipe or a file as on a console; LF
// elsewhere.
TEST_F(Cli, LinesEndAsTheSystemsTextFilesEndThem) {
  Provision();
#ifdef _WIN32
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  // What stays of `bytes` without its line ends, or "torn" where a line
  // ends otherwise or the last line has no end.
  const auto without_line_ends = [&end](std::string bytes) {
    if (!bytes.ends_with(end)) return std::string("torn");
    for (std::size_t at; (at = bytes.find(end)) != std::string::npos;) bytes.erase(at, end.size());
    return bytes.find_first_of("\r\n") == std::string::npos ? bytes : std::string("torn");
  };
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool to_output;  // or to the messages
  };
  const Case cases[] = {
      {{"show"}, "", true},
      {{"show", "--json"}, "", true},
      {{"get", "DATABASEL"}, "", true},
      {{"set", "DATABASEL=shop", "USERIDSAL=sa"}, "", true},
      {{"check"}, "", true},
      {{"--help"}, "", true},
      {{"get", "NAME"}, "", false},
      {{"set", "USERPASSL"}, "p\x01\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Result r = ::Cli(c.args, c.input);
    const std::string& bytes = c.to_output ? r.out_bytes : r.err_bytes;
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(without_line_ends(bytes), "torn") << bytes;
    EXPECT_EQ(c.to_output ? r.err_bytes : r.out_bytes, "");
  }
}

#ifdef _WIN32
// Redirected, the output is what the other programs there write: the
// console's code page (936 on a Chinese Windows), so that a batch file's
// "for /f" or PowerShell reads the values as they are; UTF-8 where a script
// asks for it.
TEST_F(Cli, RedirectedOutputIsInTheConsolesCodePageUnlessUtf8IsAskedFor) {
  Provision();
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", nullptr));
  Result r = ::Cli({"get", "UNITNAME"});
  const Result error = ::Cli({"店"});
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", "1"));
  EXPECT_EQ(r.out, kUnitGbk + "\n");
  EXPECT_NE(error.err.find("unknown command \"\xB5\xEA\""), std::string::npos) << error.err;
  r = ::Cli({"get", "UNITNAME"});
  EXPECT_EQ(r.out, "华东区\n");
}

// In the console's code page each character it lacks is one "?": a
// character past U+FFFF (an emoji, two UTF-16 units) as one of the basic
// plane (a Korean one).
TEST_F(Cli, RedirectedOutputShowsOneMarkForEachCharacterTheCodePageLacks) {
  struct Case {
    std::string word;   // UTF-8
    std::string shown;  // code page 936
  };
  const Case cases[] = {
      {"店", "\xB5\xEA"},
      {"\xF0\x9F\x98\x80", "?"},
      {"店\xF0\x9F\x98\x80\xF0\x9F\x8F\xAA", "\xB5\xEA??"},
      {"분점", "??"},
      {"a\xF0\x9F\x98\x80"
       "b분",
       "a?b?"},
  };
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", nullptr));
  std::vector<Result> results;
  for (const Case& c : cases) results.push_back(::Cli({c.word}));
  const Result refused = ::Cli({"set", "STORENAME=店\xF0\x9F\x98\x80"});
  ASSERT_TRUE(SetEnvironmentVariableA("STORECONFIG_OUTPUT_UTF8", "1"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(results[i].err, "storeconfig-cli: unknown command \"" + cases[i].shown +
                                  "\"; the commands are show, get, set, check, apply\n");
  }
  EXPECT_EQ(refused.err,
            "storeconfig-cli: STORENAME: the character \"?\" cannot be stored in config.ini (code "
            "page 936)\n");
}
#endif

TEST_F(Cli, DirActsOnAnotherFolder) {
  TempDir other;
  const Result r = ::Cli({"set", "--dir", other.path(), "SERVERIPL", "USERPASSL", "UNITNAME=u",
                          "STORENAME=s", "DATABASEL=d", "USERIDSAL=i"},
                         "h\np\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(test_support::Exists(dir_.File("config.ini")));
  EXPECT_EQ(::Cli({"get", "UNITNAME", "--dir", other.path()}).out, "u\n");
  EXPECT_EQ(::Cli({"--dir", other.path(), "get", "UNITNAME"}).out, "u\n");
  EXPECT_EQ(::Cli({"check", "--dir", other.path()}).code, 0);
}

// Store folders with Chinese names and blanks, as Windows store PCs have
// them, and one with characters that code page 936 lacks (Korean ones),
// which Windows holds as well: every command works there, through --dir
// and from inside.
TEST_F(Cli, AStoreFolderWithAChineseName) {
  for (const std::string name : {"门店 7", "门店 분점"}) {
    SCOPED_TRACE(name);
    const std::string argument = dir_.path() + test_support::kSeparator + name;
#ifdef _WIN32
    // The command line is UTF-8 to the tool; the folder is named by wide
    // characters.
    const std::u16string units = text::FromUtf8(argument).value();
    const std::wstring store(units.begin(), units.end());
    ASSERT_TRUE(CreateDirectoryW(store.c_str(), nullptr));
    const auto enter = [](const std::wstring& folder) {
      return SetCurrentDirectoryW(folder.c_str()) != 0;
    };
    const std::wstring back(dir_.path().begin(), dir_.path().end());
#else
    const std::string& store = argument;
    ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
    const auto enter = [](const std::string& folder) { return ::chdir(folder.c_str()) == 0; };
    const std::string& back = dir_.path();
#endif
    Result r = ::Cli({"--dir", argument, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                      "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                     "192.0.2.1\npw\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(test_support::Exists(std::filesystem::path(store) / "config.ini"));
    r = ::Cli({"--dir", argument, "get", "DATABASEL"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "pos\n");
    r = ::Cli({"show", "--dir", argument});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("STORENAME=南京路店\n"), std::string::npos) << r.out;
    r = ::Cli({"check", "--dir", argument});
    EXPECT_EQ(r.code, 0) << r.out;
    // From inside, as the shortcut starts it there.
    ASSERT_TRUE(enter(store));
    r = ::Cli({"get", "STORENAME"});
    ASSERT_TRUE(enter(back));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "南京路店\n");
  }
}

// A store folder past the system's MAX_PATH of 260 characters: every
// command reaches config.ini there, through --dir and from inside.
TEST_F(Cli, AStoreFolderPastMaxPath) {
  std::filesystem::path store(dir_.path());
  std::string argument = dir_.path();  // UTF-8
  for (int i = 0; i < 6; ++i) {
    const std::string name = "门店" + std::string(48, static_cast<char>('a' + i));
    store /= std::filesystem::path(text::FromUtf8(name).value());
    argument += test_support::kSeparator + name;
  }
  ASSERT_GT(text::FromUtf8(argument).value().size(), 300u);
  ASSERT_TRUE(std::filesystem::create_directories(store));
  Result r = ::Cli({"--dir", argument, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                    "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                   "192.0.2.1\npw\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test_support::ListDir(store), "config.ini");
  r = ::Cli({"--dir", argument, "get", "STORENAME"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "南京路店\n");
  r = ::Cli({"check", "--dir", argument});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("ok       " + argument + test_support::kSeparator + "config.ini\n", 0), 0u)
      << r.out;
#ifndef _WIN32
  // From inside. (Wine starts no program in a folder past MAX_PATH: its
  // CreateProcess refuses the name.)
  {
    const CurrentDir inside(store);
    r = ::Cli({"set", "DATABASEL=shop"});
  }
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(::Cli({"--dir", argument, "get", "DATABASEL"}).out, "shop\n");
  EXPECT_EQ(test_support::ListDir(store), "config.ini");
#endif
}

#ifdef _WIN32
// A batch file names its own folder "%~dp0", and store IT writes a folder
// as STOREDIR is written, with a final backslash: "C:\\门店 7\\". Before
// the closing quote that backslash makes the quote a character of the value
// by the system's rules, and the rest of the line with it. The tool reads
// the folder as it was meant, and the rest of the line as arguments where
// it parses; otherwise it says how to write the folder.
TEST_F(Cli, ADirWithABackslashBeforeItsClosingQuote) {
  const std::string store = dir_.File("门店 7");
  const std::u16string units = text::FromUtf8(store).value();
  ASSERT_TRUE(CreateDirectoryW(std::wstring(units.begin(), units.end()).c_str(), nullptr));
  Result r = ::Cli({"--dir", store, "set", "SERVERIPL", "USERPASSL", "UNITNAME=华东区",
                    "STORENAME=南京路店", "DATABASEL=pos", "USERIDSAL=sa"},
                   "192.0.2.1\npw\n");
  ASSERT_EQ(r.code, 0) << r.err;
  struct Case {
    const char* name;
    std::string line;  // after the program's name
    int code;
    std::string out;
    std::string err;
  };
  const std::string refusal = "storeconfig-cli: --dir \"" + store +
                              "\\\": a backslash before the closing quote hides the quote from "
                              "Windows; drop the trailing backslash or write \"%~dp0.\"\n";
  const Case cases[] = {
      {"the_rest_of_the_line_after_it", "--dir \"" + store + "\\\" get STORENAME", 0, "南京路店\n",
       ""},
      {"at_the_end_of_the_line", "get STORENAME --dir \"" + store + "\\\"", 0, "南京路店\n", ""},
      {"with_an_equals_sign", "--dir=\"" + store + "\\\" get STORENAME", 0, "南京路店\n", ""},
      {"quoted_words_after_it", "--dir \"" + store + "\\\" get \"DATABASEL\"", 0, "pos\n", ""},
      {"an_unknown_command_after_it", "--dir \"" + store + "\\\" frobnicate", 2, "",
       "storeconfig-cli: unknown command \"frobnicate\"; the commands are show, get, set, "
       "check, apply\n"},
      // What needs no rereading.
      {"written_with_a_final_dot", "--dir \"" + store + "\\.\" get STORENAME", 0, "南京路店\n", ""},
      {"written_without_a_final_backslash", "--dir \"" + store + "\" get STORENAME", 0,
       "南京路店\n", ""},
      {"its_backslash_doubled", "--dir \"" + store + "\\\\\" get STORENAME", 0, "南京路店\n", ""},
      // The rest of the line does not parse once the quote closes the folder.
      {"a_quote_left_open_after_it", "--dir \"" + store + "\\\" get \"STORENAME", 2, "", refusal},
      {"two_folders_the_second_left_open",
       "--dir \"" + store + "\\\" get STORENAME --dir \"" + store + "\\\" \"", 2, "", refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r = cli::testing::RunCommandLine(STORECONFIG_CLI, c.line);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The folder the rereading found is the folder that was meant.
  r = cli::testing::RunCommandLine(STORECONFIG_CLI, "check --dir \"" + store + "\\\"");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("ok       " + store + "\\config.ini\n", 0), 0u) << r.out;
  r = cli::testing::RunCommandLine(STORECONFIG_CLI,
                                   "--dir \"" + store + "\\\" set \"UNITNAME=华东 区\"");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "changed   UNITNAME\n");
  EXPECT_EQ(::Cli({"--dir", store, "get", "UNITNAME"}).out, "华东 区\n");
}
#endif

#ifndef _WIN32
// Store IT as root in a folder of the store's own user, who runs the window.
TEST_F(Cli, RootInAStoreUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "what root does in another user's folder";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::string store = dir_.File("store017");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  ASSERT_EQ(::chown(store.c_str(), 65534, 65534), 0);
  const std::string config = store + "/config.ini";

  // A link the user planted, to a file of root's.
  const std::string shadow = dir_.File("shadow");
  WriteBytes(shadow, "root:secret\n");
  ASSERT_EQ(::symlink(shadow.c_str(), config.c_str()), 0);
  ASSERT_EQ(::lchown(config.c_str(), 65534, 65534), 0);
  const std::string refusal = config + ": it is a symbolic link of user 65534";
  Result r = ::Cli({"--dir", store, "set", "DATABASEL=pos"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  r = ::Cli({"--dir", store, "check"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bad      Unable to read " + refusal), std::string::npos) << r.out;
  r = ::Cli({"--dir", store, "get", "DATABASEL"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(shadow), "root:secret\n");
  ASSERT_EQ(::unlink(config.c_str()), 0);

  // One that leads nowhere yet is no missing file: it is refused the same.
  ASSERT_EQ(::symlink(dir_.File("planted.conf").c_str(), config.c_str()), 0);
  ASSERT_EQ(::lchown(config.c_str(), 65534, 65534), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"show"}, {"get", "DATABASEL"}, {"set", "DATABASEL=pos"}}) {
    std::vector<std::string> command = {"--dir", store};
    command.insert(command.end(), args.begin(), args.end());
    r = ::Cli(command);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  }
  EXPECT_FALSE(test_support::Exists(dir_.File("planted.conf")));
  ASSERT_EQ(::unlink(config.c_str()), 0);

  // A file root creates there stays the user's to save.
  r = ::Cli({"--dir", store, "set", "DATABASEL=pos"});
  EXPECT_EQ(r.code, 0) << r.err;
  r = cli::testing::Run("/usr/bin/setpriv",
                        {"--reuid=65534", "--regid=65534", "--clear-groups", STORECONFIG_CLI,
                         "--dir", store, "set", "DATABASEL=pos2"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(::Cli({"--dir", store, "get", "DATABASEL"}).out, "pos2\n");
}

// A failure that is not the store's own (here memory running out while a
// large file is read) is told in the tool's words, not the library's.
TEST_F(Cli, AFailureOfItsOwnIsToldInTheToolsWords) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more than the limit leaves";
#endif
  // Below the largest file a read takes, above what the limit leaves.
  WriteBytes(dir_.File("config.ini"),
             "[server]\r\nDATABASEL=" + std::string(60 << 20, 'x') + "\r\n");
  const Result r = cli::testing::Run(
      "/bin/sh", {"-c", std::string("ulimit -v 65536; exec '") + STORECONFIG_CLI + "' show"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "storeconfig-cli: Not enough memory\n");
}

// A folder name is in the system's encoding (UTF-8 here), not code page 936.
TEST_F(Cli, MessagesShowAFolderNameAsItIs) {
  const std::string store = dir_.File("门店");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  const std::string path = store + "/config.ini";
  EXPECT_EQ(::Cli({"check", "--dir", store}).out, "missing  " + path + "\n");
  const Result r = ::Cli({"show", "--dir", store});
  EXPECT_NE(r.err.find("there is no " + path), std::string::npos) << r.err;
}
#endif

TEST_F(Cli, HelpForTheWholeAndEachCommand) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"show", "--help"},
                                             {"get", "--help"},
                                             {"set", "--help"},
                                             {"check", "--help"},
                                             {"apply", "--help"}}) {
    const Result r = ::Cli(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: storeconfig-cli"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--dir DIR "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("DIR:"), std::string::npos) << r.out;
  }
  // --version alone and among other options, which the parser reads.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--dir", ".", "--version"}, {"--version", "--dir", "."}}) {
    const Result version = ::Cli(args);
    EXPECT_EQ(version.code, 0) << args.size();
    // Beside the version, the fingerprint of the codec key and the value
    // marker, never the values themselves.
    EXPECT_EQ(version.out, "storeconfig-cli " STORECONFIG_VERSION
                           " (settings fingerprint " STORECONFIG_SETTINGS_FINGERPRINT ")\n")
        << args.size();
    EXPECT_EQ(version.out.find(settings::kValueMarker), std::string::npos);
    EXPECT_EQ(version.err, "");
  }
}

#ifndef _WIN32

// A zh_CN.GBK terminal speaks code page 936: its arguments, its standard
// input and what it is shown. The locale is made here, so that the machine
// need not have it.
TEST_F(Cli, ACodePage936LocaleIsReadAndShownInItsCharacterSet) {
  TempDir locales;
  const std::string make =
      "localedef -i zh_CN -f GBK '" + locales.File("zh_CN.GBK") + "' >/dev/null 2>&1";
  // localedef may warn (and exit 1) and still make the locale.
  const int made = std::system(make.c_str());
  ASSERT_TRUE(test_support::Exists(locales.File("zh_CN.GBK"))) << make << ": " << made;
  const std::string password = "\xC3\xDC\xC2\xEB";  // 密码
  {
    const ScopedVariable locale("LC_ALL", "zh_CN.GBK");
    const ScopedVariable where("LOCPATH", locales.path());
    Result r = ::Cli({"set", "UNITNAME=" + kUnitGbk, "USERPASSL"}, password + "\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, kUnitGbk + "\n");
    // Bytes that are no code page 936 text are refused, not stored.
    r = ::Cli({"set", "STORENAME=\x95\x32\x82\x36"});  // U+10000 in GB18030
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("STORENAME: the value is no text in the terminal's character set"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(Loaded().at("UNITNAME"), kUnitGbk);
  EXPECT_EQ(Loaded().at("USERPASSL"), password);
  EXPECT_EQ(::Cli({"get", "UNITNAME"}).out, "华东区\n");
}

#endif

}  // namespace
