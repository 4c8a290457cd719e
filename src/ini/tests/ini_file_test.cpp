#include <gtest/gtest.h>

#include "ini/tests/profile_file.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <sddl.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "settings/value_rules.h"
#include "test_support/test_support.h"

namespace storeconfig::ini {
namespace {

using test_support::Exists;
using test_support::ListDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr char kOld[] = "; store 12\r\n[server]\r\nDATABASEL=old\r\n";
constexpr char kNew[] = "; store 12\r\n[server]\r\nDATABASEL=new\r\n";

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}
#endif

#ifdef _WIN32
// The reason is the system's own text: that one is given is checked.
void ExpectWriteRefusal(const std::string& message, const std::string& path) {
  const std::string prefix = "Unable to write to " + path + ": ";
  EXPECT_TRUE(message.starts_with(prefix) && message.size() > prefix.size()) << message;
}
#else
// A refused write, with the system's reason for `error` (an errno value).
std::string WriteMessage(const std::string& path, int error) {
  return "Unable to write to " + path + ": " + std::generic_category().message(error);
}
#endif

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

#ifndef _WIN32
TEST(IniFile, CreatesAMissingFileWithTheUsualPermissions) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  const mode_t previous = ::umask(022);
  IniFile(path).WriteString("server", "DATABASEL", "db");
  ::umask(previous);
  EXPECT_EQ(ReadBytes(path), "[server]\r\nDATABASEL=db\r\n");
  EXPECT_EQ(ModeOf(path), 0644u);
}

TEST(IniFile, KeepsPermissionBitsAndOwner) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  }
  IniFile(path).WriteString("server", "DATABASEL", "new");
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(ModeOf(path), 0640u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  } else {
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
}

TEST(IniFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("shared").c_str(), 0755), 0);
  const std::string target = dir.File("shared/store.ini");
  WriteBytes(target, kOld);
  // A chain: config.ini -> link.ini -> shared/store.ini, the last one relative.
  ASSERT_EQ(::symlink("shared/store.ini", dir.File("link.ini").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("link.ini").c_str(), dir.File("config.ini").c_str()), 0);
  IniFile(dir.File("config.ini")).WriteString("server", "DATABASEL", "new");
  EXPECT_EQ(ReadBytes(target), kNew);
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("config.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ListDir(dir.path()), "config.ini link.ini shared");
  EXPECT_EQ(ListDir(dir.File("shared")), "store.ini");
}

TEST(IniFile, CreatesTheTargetOfADanglingLink) {
  TempDir dir;
  ASSERT_EQ(::symlink("real.ini", dir.File("config.ini").c_str()), 0);
  const IniFile ini(dir.File("config.ini"));
  EXPECT_EQ(ini.ReadString("server", "DATABASEL", "x"), "x");
  IniFile(dir.File("config.ini")).WriteString("server", "DATABASEL", "db");
  EXPECT_EQ(ReadBytes(dir.File("real.ini")), "[server]\r\nDATABASEL=db\r\n");
}

#endif

TEST(IniFile, RefusesLineBreaksBeforeTouchingTheFile) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  IniFile ini(path);
  EXPECT_THROW(ini.WriteString("server", "DATABASEL", "a\r\n[x]\r\nb=c"), ValueRefused);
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

#ifdef _WIN32
// A file with the read-only attribute is refused and kept.
TEST(IniFile, ReadOnlyAttributeIsRefused) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    IniFile(path).WriteString("server", "DATABASEL", "new");
    ADD_FAILURE() << "no exception";
  } catch (const EIniFileException& e) {
    ExpectWriteRefusal(e.what(), path);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

// Another program holding the file for a moment (the client reading it, a
// virus scanner) delays a read or a save; it does not fail it.
TEST(IniFile, AFileHeldForAMomentIsWaitedFor) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  int round = 0;
  for (const DWORD share :
       {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    const std::string value = "held" + std::to_string(++round);
    const HANDLE held =
        CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
      Sleep(100);
      CloseHandle(held);
    });
    EXPECT_NO_THROW(IniFile(path).WriteString("server", "DATABASEL", value)) << share;
    release.join();
    EXPECT_EQ(IniFile(path).ReadString("server", "DATABASEL", ""), value) << share;
  }
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

// A program that keeps the file open for longer (a backup agent, a virus
// scanner, the client application with it open as C's fopen opens it)
// does not make a save fail where it shares the writing: the file is then
// rewritten where it stands, as the system's own profile functions do. One
// that shares no writing makes the save fail with the reason it gives.
TEST(IniFile, AFileHeldOpenLongerIsSavedInPlaceWhereItSharesWriting) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  struct Case {
    DWORD share;
    bool saves;
  };
  int round = 0;
  for (const Case c : {Case{FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                       Case{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
                       Case{FILE_SHARE_READ, false}}) {
    WriteBytes(path, kOld);
    const std::string value = "held" + std::to_string(++round);
    const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string failure;
    try {
      IniFile(path).WriteString("server", "DATABASEL", value);
    } catch (const EIniFileException& e) {
      failure = e.what();
    }
    CloseHandle(held);
    if (c.saves) {
      EXPECT_EQ(failure, "") << c.share;
      EXPECT_EQ(IniFile(path).ReadString("server", "DATABASEL", ""), value) << c.share;
    } else {
      // Not the words of a file that may not be written.
      const std::string denied = "Unable to write to " + path + ": ";
      EXPECT_TRUE(failure.starts_with(denied)) << failure;
      std::string access_denied(256, '\0');
      access_denied.resize(
          FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         ERROR_ACCESS_DENIED, 0, access_denied.data(), 256, nullptr));
      EXPECT_EQ(failure.find(access_denied.substr(0, 4)), std::string::npos) << failure;
      EXPECT_EQ(ReadBytes(path), kOld);
    }
    EXPECT_EQ(ListDir(dir.path()), "config.ini") << c.share;
  }
}

// The file's access list in the system's text form, "" where none is read.
std::string AccessListOf(const std::string& path) {
  DWORD size = 0;
  GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::string descriptor(size, '\0');
  char* text = nullptr;
  if (size == 0 ||
      !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return "";
  }
  std::string list = text;
  LocalFree(text);
  return list;
}

// What store IT set on the file stays through a save: its attributes and
// an access list of its own (here one that lets only the system and this
// user in, where the folder lets everyone read).
TEST(IniFile, ASaveKeepsTheFilesAttributesAndAccessList) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
  CloseHandle(token);
  char* sid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid));
  const std::string own = std::string("D:P(A;;FA;;;SY)(A;;FA;;;") + sid + ")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(own.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  ASSERT_TRUE(SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor));
  LocalFree(descriptor);
  const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), marks));
  const std::string list = AccessListOf(path);
  ASSERT_NE(list, AccessListOf(dir.path()));

  IniFile(path).WriteString("server", "DATABASEL", "new");
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), marks);
  EXPECT_EQ(AccessListOf(path), list);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}
#else
// Root ignores permission bits, so the refusals below run as an unprivileged user.
class IniFilePermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir_.path().c_str(), test_support::kNobody, test_support::kNobody), 0);
    }
  }
  void GiveAway(const std::string& path) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(path.c_str(), test_support::kNobody, test_support::kNobody), 0);
    }
  }
  TempDir dir_;
  const std::string path_ = dir_.File("config.ini");
};

TEST_F(IniFilePermissions, ReadOnlyFileIsRefusedAndKept) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  const std::string message = test_support::RunUnprivileged(
      [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); });
  EXPECT_EQ(message, WriteMessage(path_, EACCES));
  EXPECT_EQ(ReadBytes(path_), kOld);
  EXPECT_EQ(ListDir(dir_.path()), "config.ini");
}

TEST_F(IniFilePermissions, FolderWithoutWriteAccessRefusesANewFile) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged(
      [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); });
  EXPECT_EQ(message, WriteMessage(path_, EACCES));
  EXPECT_FALSE(Exists(path_));
}

TEST_F(IniFilePermissions, FolderWithoutWriteAccessStillLetsAWritableFileChange) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged(
      [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); });
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadBytes(path_), kNew);
  EXPECT_EQ(ListDir(dir_.path()), "config.ini");
}

// Even rewritten in place, a file the new contents do not fit keeps its old
// contents: the space is reserved before anything is cut.
TEST_F(IniFilePermissions, InPlaceOnAFullDiskKeepsTheOldFile) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
    const rlimit limit{1024, 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    IniFile(path_).WriteString("server", "DATABASEL", std::string(4096, 'v'));
  });
  EXPECT_EQ(message, WriteMessage(path_, EFBIG));
  EXPECT_EQ(ReadBytes(path_), kOld);
}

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

// What a save asks of the folder and the file, whoever asks it first: the
// verdict of CheckWritable is the outcome of the save.
struct AgreementCase {
  const char* name;
  mode_t folder_mode;
  unsigned folder_owner;
  unsigned file_owner;
  mode_t file_mode;
  bool saves;
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

class CheckAndSaveAgree : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CheckAndSaveAgree, ForTheUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to other users";
  const AgreementCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_EQ(::chown(path.c_str(), c.file_owner, c.file_owner), 0);
  ASSERT_EQ(::chmod(path.c_str(), c.file_mode), 0);
  ASSERT_EQ(::chown(dir.path().c_str(), c.folder_owner, c.folder_owner), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), c.folder_mode), 0);
  const std::string check =
      test_support::RunUnprivileged([&] { platform::CheckWritable(platform::Path(path)); });
  const std::string save = test_support::RunUnprivileged(
      [&] { IniFile(path).WriteString("server", "DATABASEL", "new"); });
  EXPECT_EQ(check, save);
  EXPECT_EQ(save.empty(), c.saves) << save;
  EXPECT_EQ(ReadBytes(path), c.saves ? kNew : kOld);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

constexpr unsigned kOtherUser = 1234;
INSTANTIATE_TEST_SUITE_P(
    IniFile, CheckAndSaveAgree,
    ::testing::Values(
        AgreementCase{"StickyFolderAnotherUsersWritableFile", 01777, 0, kOtherUser, 0666, true},
        AgreementCase{"StickyFolderAnotherUsersReadOnlyFile", 01777, 0, kOtherUser, 0644, false},
        AgreementCase{"StickyFolderOwnFile", 01777, 0, test_support::kNobody, 0644, true},
        AgreementCase{"OwnStickyFolderAnotherUsersFile", 01777, test_support::kNobody, kOtherUser,
                      0666, true},
        AgreementCase{"ClosedFolderWritableFile", 0555, test_support::kNobody, kOtherUser, 0666,
                      true},
        AgreementCase{"OwnFolderReadOnlyFile", 0755, test_support::kNobody, test_support::kNobody,
                      0444, false}),
    test_support::CaseName());

// A save sets no process-wide umask, which would race with every other
// thread that creates a file.
TEST(IniFile, ANewFileTakesItsModeWithoutTouchingTheUmask) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  const mode_t previous = ::umask(027);
  const std::string message = test_support::RunWithoutUmask(
      [&] { IniFile(path).WriteString("server", "DATABASEL", "db"); });
  ::umask(previous);
  EXPECT_EQ(message, "");
  EXPECT_EQ(ModeOf(path), 0640u);
}

// Store IT runs the tool as root in folders that belong to the store's own
// user, who may put anything there.
class RootInAStoreUsersFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "what root does in another user's folder";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(store_.c_str(), 0755), 0);
    ASSERT_EQ(::chown(store_.c_str(), test_support::kNobody, test_support::kNobody), 0);
    ASSERT_EQ(::mkdir(system_.c_str(), 0755), 0);
    WriteBytes(system_ + "/shadow", "root:secret\n");
    ASSERT_EQ(::chmod((system_ + "/shadow").c_str(), 0600), 0);
  }
  // A link as the store's user makes it.
  void PlantLink(const std::string& target, const std::string& link, unsigned owner) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
  }
  TempDir dir_;
  const std::string store_ = dir_.File("store017");
  const std::string system_ = dir_.File("etc");
  const std::string path_ = store_ + "/config.ini";
};

TEST_F(RootInAStoreUsersFolder, TheUsersLinksAreNotFollowed) {
  const std::string refusal = "it is a symbolic link of user " +
                              std::to_string(test_support::kNobody) +
                              ", and links of other users are not followed";
  struct Case {
    const char* name;
    std::string target;  // of the user's link config.ini
  };
  for (const Case& c : {Case{"to a system file", system_ + "/shadow"},
                        Case{"dangling, to a new system file", system_ + "/planted.conf"}}) {
    SCOPED_TRACE(c.name);
    PlantLink(c.target, path_, test_support::kNobody);
    try {
      IniFile(path_).ReadString("server", "DATABASEL", "");
      ADD_FAILURE() << "the link was read";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to read " + path_ + ": " + refusal);
    }
    try {
      IniFile(path_).WriteString("server", "DATABASEL", "pos");
      ADD_FAILURE() << "the link was written through";
    } catch (const EIniFileException& e) {
      // Refused at the read of what the write would keep.
      EXPECT_EQ(std::string(e.what()), "Unable to read " + path_ + ": " + refusal);
    }
    EXPECT_THROW(platform::CheckWritable(platform::Path(path_)), EIniFileException);
    EXPECT_EQ(ReadBytes(system_ + "/shadow"), "root:secret\n");
    EXPECT_EQ(ListDir(system_), "shadow");
    EXPECT_EQ(ListDir(store_), "config.ini");
    ASSERT_EQ(::unlink(path_.c_str()), 0);
  }

  // Root's own link, which the user has turned to somewhere else further on.
  PlantLink(store_ + "/shared.ini", path_, 0);
  PlantLink(system_ + "/shadow", store_ + "/shared.ini", test_support::kNobody);
  EXPECT_THROW(IniFile(path_).WriteString("server", "DATABASEL", "pos"), EIniFileException);
  EXPECT_EQ(ReadBytes(system_ + "/shadow"), "root:secret\n");
}

TEST_F(RootInAStoreUsersFolder, LinksOfRootAndOfTheRunningUserAreFollowedAndKept) {
  // Store IT keeps the file elsewhere on purpose.
  WriteBytes(system_ + "/store017.ini", kOld);
  PlantLink(system_ + "/store017.ini", path_, 0);
  IniFile(path_).WriteString("server", "DATABASEL", "new");
  EXPECT_EQ(ReadBytes(system_ + "/store017.ini"), kNew);
  struct stat st {};
  ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::unlink(path_.c_str()), 0);

  // The user's own link, when the user saves.
  WriteBytes(store_ + "/real.ini", kOld);
  ASSERT_EQ(::chown((store_ + "/real.ini").c_str(), test_support::kNobody, test_support::kNobody),
            0);
  PlantLink("real.ini", path_, test_support::kNobody);
  EXPECT_EQ(test_support::RunUnprivileged(
                [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); }),
            "");
  EXPECT_EQ(ReadBytes(store_ + "/real.ini"), kNew);
}

TEST_F(RootInAStoreUsersFolder, ANewFileBelongsToTheFolderOwnerAndStaysSaveable) {
  const mode_t previous = ::umask(022);
  IniFile(path_).WriteString("server", "DATABASEL", "db");
  IniFile(system_ + "/config.ini").WriteString("server", "DATABASEL", "db");
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test_support::kNobody);
  EXPECT_EQ(st.st_gid, test_support::kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // In root's own folder, a new file is root's.
  ASSERT_EQ(::stat((system_ + "/config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  // The store's user saves it afterwards.
  EXPECT_EQ(test_support::RunUnprivileged(
                [&] { IniFile(path_).WriteString("server", "DATABASEL", "new"); }),
            "");
  EXPECT_EQ(IniFile(path_).ReadString("server", "DATABASEL", ""), "new");
}

// A disk that fills up in the middle of a write leaves the old file whole.
TEST(IniFile, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  const std::string big_value(4096, 'v');
  WriteBytes(path, kOld);
  const std::string message = test_support::RunWithFileSizeLimit(
      1024, [&] { IniFile(path).WriteString("server", "DATABASEL", big_value); });
  EXPECT_EQ(message, WriteMessage(path, EFBIG));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

#endif

TEST(IniFile, WriteIntoAMissingFolderIsRefused) {
  TempDir dir;
  const std::string path = dir.File("gone/config.ini");
  EXPECT_EQ(IniFile(path).ReadString("server", "DATABASEL", "d"), "d");
  try {
    IniFile(path).WriteString("server", "DATABASEL", "x");
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
#ifdef _WIN32
    ExpectWriteRefusal(e.what(), path);
#else
    EXPECT_EQ(e.what(), WriteMessage(path, ENOENT));
#endif
  }
}

}  // namespace
}  // namespace storeconfig::ini
