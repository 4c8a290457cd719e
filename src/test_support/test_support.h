// Scratch folders, file bytes, sample settings and unprivileged runs for every suite.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storeconfig::test_support {

// The system's folder separator ('\\' on Windows, '/' elsewhere).
inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope.
class TempDir {
 public:
  TempDir();
  // The folder `folder`, made anew (whatever stood there is removed
  // first): a store's folder of a given name in a place of the test's own,
  // such as C:\门店 7 in a Wine prefix whose runs take turns.
  explicit TempDir(std::filesystem::path folder);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  // The folder as narrow text: on Windows in UTF-8, as std::filesystem
  // reads a narrow name there (not the ANSI code page of the *A calls).
  const std::string& path() const { return path_; }
  // The folder as the system names it (wide characters on Windows).
  const std::filesystem::path& folder() const { return folder_; }
  // `name` in the folder, with the system's separator.
  std::string File(std::string_view name) const { return path_ + kSeparator + std::string(name); }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

// Makes `dir` the current folder for the scope.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& dir);
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;
  ~CurrentDir();

 private:
  std::filesystem::path previous_;
};

// By the file's name as the system names it (wide on Windows).
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);
bool Exists(const std::filesystem::path& path);
// Names in `dir` other than "." and "..", sorted.
std::string ListDir(const std::filesystem::path& dir);

// Settings by key: what a file stores, or plain text.
using Values = std::map<std::string, std::string, std::less<>>;

// A store's six settings in the clear, in code page 936: 单位 / 门店 7, the
// server 192.0.2.5, the database pos, the user sa and the password pw.
inline const Values kSampleSettings = {{"SERVERIPL", "192.0.2.5"},
                                       {"DATABASEL", "pos"},
                                       {"USERIDSAL", "sa"},
                                       {"USERPASSL", "pw"},
                                       {"UNITNAME", "\xB5\xA5\xCE\xBB"},
                                       {"STORENAME", "\xC3\xC5\xB5\xEA 7"}};

// Six others, as store IT sets them with storeconfig-cli: 华北区 / 门店 9,
// the server 192.0.2.77, the database shop, the user it and the password
// secret.
inline const Values kItSettings = {{"SERVERIPL", "192.0.2.77"},
                                   {"DATABASEL", "shop"},
                                   {"USERIDSAL", "it"},
                                   {"USERPASSL", "secret"},
                                   {"UNITNAME", "\xBB\xAA\xB1\xB1\xC7\xF8"},
                                   {"STORENAME", "\xC3\xC5\xB5\xEA 9"}};

// The stored form of a secret: the value marker and the scrambled text.
std::string Stored(std::string_view plain);

// A config.ini (code page 936, CRLF) with the six keys in the sections and
// order of a new file, each holding `stored.at(key)` as it stands.
std::string ConfigText(const Values& stored);
// The same from plain values, the secrets stored scrambled.
std::string ConfigWithPlainValues(const Values& plain);

// Everything a load of config.ini in the current folder hands over, in
// order, and the message of the failure it ended with.
struct Loaded {
  std::vector<std::pair<std::string, std::string>> calls;
  std::optional<std::string> error;
  Values values() const { return {calls.begin(), calls.end()}; }
};
Loaded LoadAll();

// Names each case of a parameterised test after the `name` of its parameter.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return p.param.name;
  }
};

// Linux only (test_support.cpp): the child processes below.
// The user and group that unprivileged runs take.
inline constexpr unsigned kNobody = 65534;

// Runs `body` in a child process under the unprivileged user kNobody (when
// this process is root; otherwise as the current user, who is not root
// either) and returns the message of the exception it threw, or "" when it
// threw none. Fails the test when the child cannot be run.
std::string RunUnprivileged(const std::function<void()>& body);

// Runs `body` in a child process that the system ends if it calls umask
// (which changes the mask for every thread); returns as RunUnprivileged does.
std::string RunWithoutUmask(const std::function<void()>& body);

// Runs `body` in a child process that may write no file larger than
// `max_bytes`, as on a full disk; returns as RunUnprivileged does.
std::string RunWithFileSizeLimit(std::size_t max_bytes, const std::function<void()>& body);

// Another process that holds the store lock on the folder `folder` (its
// flock), as `flock <folder> sleep 30` would, from its making until
// Release or its end (or for half a minute at most).
class FolderLockHolder {
 public:
  explicit FolderLockHolder(const std::filesystem::path& folder);
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;
  ~FolderLockHolder() { Release(); }

  // Whether the holder took the lock.
  bool held() const { return held_; }
  int pid() const { return pid_; }
  // Lets go of the lock and waits for the holder to end.
  void Release();

 private:
  int release_[2] = {-1, -1};
  int pid_ = -1;
  bool held_ = false;
};

// A scratch folder, mode 0755, that belongs to kNobody when the test runs as
// root, as a store user's folder does, with its config.ini's path in
// path_: root ignores permission bits, so refusals run under RunUnprivileged.
class UnprivilegedFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  // Gives `path` to kNobody when the test runs as root.
  void GiveAway(const std::string& path);

  TempDir dir_;
  const std::string path_ = dir_.File("config.ini");
};

}  // namespace storeconfig::test_support
