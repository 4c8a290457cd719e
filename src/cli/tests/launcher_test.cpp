// storeconfig-cli launcher, through the real executable: the menu entry it writes.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/tests/cli_fixture.h"
#include "test_support/test_support.h"

using namespace storeconfig;

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

using cli::testing::Cli;
using cli::testing::Result;
using cli::testing::ScopedVariable;

#ifndef _WIN32
// The menu entry of a store's folder: the desktop starts the window there.
TEST_F(Cli, LauncherWritesAnEntryThatStartsTheWindowInTheFolder) {
  const ScopedVariable home("HOME", dir_.path());
  const ScopedVariable data_home("XDG_DATA_HOME", "");  // empty: as if unset
  struct Case {
    std::string folder;  // under the scratch folder
    std::string path;    // how Path= writes its end
  };
  const Case cases[] = {
      {"pos", "pos"},
      {"门店 7", "门店 7"},
      {"a\\b", "a\\\\b"},
      {"two\nlines\tand a tab", "two\\nlines\\tand a tab"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = dir_.File(c.folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    Result r = ::Cli({"launcher", "--dir", folder});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prefix =
        "changed   " + dir_.path() + "/.local/share/applications/storeconfig-";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    const std::string file = r.out.substr(10, r.out.size() - 11);
    files.push_back(file);
    const std::string entry = ReadBytes(file);
    EXPECT_NE(entry.find("\nPath=" + dir_.path() + "/" + c.path + "\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nName=系统配置\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=storeconfig\n"), std::string::npos) << entry;
    EXPECT_EQ(std::system(("desktop-file-validate '" + file + "'").c_str()), 0) << entry;
    // The same again changes nothing; another name changes the entry.
    EXPECT_EQ(::Cli({"launcher", "--dir", folder}).out, "unchanged " + file + "\n");
    r = ::Cli({"launcher", "--dir", folder, "--name", "系统配置 7"});
    EXPECT_EQ(r.out, "changed   " + file + "\n");
    EXPECT_NE(ReadBytes(file).find("\nName=系统配置 7\n"), std::string::npos);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "two folders, one file";
}

TEST_F(Cli, LauncherWritesWhereItIsTold) {
  const std::string store = dir_.File("pos");
  ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
  {
    const ScopedVariable data_home("XDG_DATA_HOME", dir_.File("data"));
    const Result r = ::Cli({"launcher", "--dir", store});
    EXPECT_EQ(r.out.rfind("changed   " + dir_.File("data") + "/applications/storeconfig-", 0), 0u)
        << r.out;
  }
  // A folder for the file, as /usr/local/share/applications is for every user.
  const std::string menu = dir_.File("menu");
  ASSERT_EQ(::mkdir(menu.c_str(), 0755), 0);
  Result r = ::Cli({"launcher", "--dir", store, "--output", menu});
  EXPECT_EQ(r.out.rfind("changed   " + menu + "/storeconfig-", 0), 0u) << r.out;
  // A folder that does not exist yet, as on a fresh system, with or without
  // its final slash: made, and each store's entry in it under its own name.
  const std::string store2 = dir_.File("pos2");
  ASSERT_EQ(::mkdir(store2.c_str(), 0755), 0);
  for (const std::string& output : {dir_.File("local/share/applications"), dir_.File("new/")}) {
    SCOPED_TRACE(output);
    const std::string folder = output.back() == '/' ? output.substr(0, output.size() - 1) : output;
    const mode_t previous = ::umask(077);
    r = ::Cli({"launcher", "--dir", store, "--output", output});
    ::umask(previous);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("changed   " + folder + "/storeconfig-", 0), 0u) << r.out;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(::Cli({"launcher", "--dir", store2, "--output", output}).out.rfind("changed   ", 0),
              0u);
    EXPECT_EQ(::Cli({"launcher", "--dir", store, "--output", output}).out.rfind("unchanged ", 0),
              0u);
    const std::string entries = test_support::ListDir(folder);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ' '), 1) << entries;
  }
  // A file where the folder should be is not overwritten.
  WriteBytes(dir_.File("taken"), "x");
  r = ::Cli({"launcher", "--dir", store, "--output", dir_.File("taken")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(dir_.File("taken") + ": it is not a folder"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir_.File("taken")), "x");

  // A folder whose name is no UTF-8 (GBK bytes) cannot be written down.
  const std::string gbk = dir_.File("\xC3\xC5\xB5\xEA");
  ASSERT_EQ(::mkdir(gbk.c_str(), 0755), 0);
  r = ::Cli({"launcher", "--dir", gbk, "--output", menu});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("is not UTF-8 text"), std::string::npos) << r.err;
  r = ::Cli({"launcher", "--dir", store, "--output", menu, "--name", ""});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.err.find("the name is empty"), std::string::npos) << r.err;
}
#endif

}  // namespace
