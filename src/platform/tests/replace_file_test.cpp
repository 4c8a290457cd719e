// The durable replacement of a file's contents (ReplaceFile) and the
// questions a save asks first (CheckWritable): permissions, owners, links,
// full disks and, on Windows, other programs holding the file.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <sddl.h>
// windows.h names its own ReplaceFile; ours is platform::ReplaceFile.
#undef ReplaceFile
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "test_support/test_support.h"

namespace storeconfig::platform {
namespace {

using test_support::Exists;
using test_support::ListDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr char kOld[] = "; store 12\r\n[server]\r\nDATABASEL=old\r\n";
constexpr char kNew[] = "; store 12\r\n[server]\r\nDATABASEL=new\r\n";
constexpr char kDb[] = "[server]\r\nDATABASEL=db\r\n";
constexpr char kPos[] = "[server]\r\nDATABASEL=pos\r\n";

#ifdef _WIN32
// kOld with another value.
std::string WithValue(const std::string& value) {
  return "; store 12\r\n[server]\r\nDATABASEL=" + value + "\r\n";
}
#endif

void Save(const std::string& path, std::string_view contents) { ReplaceFile(Path(path), contents); }
std::optional<std::string> Load(const std::string& path) { return ReadFile(Path(path)); }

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

#ifndef _WIN32
// The file holds the password: a new one gives other users nothing, what
// ever the umask gives them.
TEST(ReplaceFile, CreatesAMissingFileThatOtherUsersCannotRead) {
  for (const auto& [mask, mode] :
       {std::pair<mode_t, mode_t>{022, 0640}, {002, 0660}, {077, 0600}, {000, 0660}}) {
    SCOPED_TRACE(mask);
    TempDir dir;
    const std::string path = dir.File("config.ini");
    const mode_t previous = ::umask(mask);
    Save(path, kDb);
    ::umask(previous);
    EXPECT_EQ(ReadBytes(path), "[server]\r\nDATABASEL=db\r\n");
    EXPECT_EQ(ModeOf(path), mode);
  }
}

TEST(ReplaceFile, KeepsPermissionBitsAndOwner) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  }
  Save(path, kNew);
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

TEST(ReplaceFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("shared").c_str(), 0755), 0);
  const std::string target = dir.File("shared/store.ini");
  WriteBytes(target, kOld);
  // A chain: config.ini -> link.ini -> shared/store.ini, the last one relative.
  ASSERT_EQ(::symlink("shared/store.ini", dir.File("link.ini").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("link.ini").c_str(), dir.File("config.ini").c_str()), 0);
  Save(dir.File("config.ini"), kNew);
  EXPECT_EQ(ReadBytes(target), kNew);
  struct stat st {};
  ASSERT_EQ(::lstat(dir.File("config.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ListDir(dir.path()), "config.ini link.ini shared");
  EXPECT_EQ(ListDir(dir.File("shared")), "store.ini");
}

TEST(ReplaceFile, CreatesTheTargetOfADanglingLink) {
  TempDir dir;
  ASSERT_EQ(::symlink("real.ini", dir.File("config.ini").c_str()), 0);
  EXPECT_EQ(Load(dir.File("config.ini")), std::nullopt);
  Save(dir.File("config.ini"), kDb);
  EXPECT_EQ(ReadBytes(dir.File("real.ini")), "[server]\r\nDATABASEL=db\r\n");
}

#endif

#ifdef _WIN32
// A file with the read-only attribute is refused and kept.
TEST(ReplaceFile, ReadOnlyAttributeIsRefused) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    Save(path, kNew);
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
TEST(ReplaceFile, AFileHeldForAMomentIsWaitedFor) {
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
    EXPECT_NO_THROW(Save(path, WithValue(value))) << share;
    release.join();
    EXPECT_EQ(Load(path), WithValue(value)) << share;
  }
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

// A program that keeps the file open for longer (a backup agent, a virus
// scanner, the client application with it open as C's fopen opens it)
// does not make a save fail where it shares the writing: the file is then
// rewritten where it stands, as the system's own profile functions do. One
// that shares no writing makes the save fail with the reason it gives.
TEST(ReplaceFile, AFileHeldOpenLongerIsSavedInPlaceWhereItSharesWriting) {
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
      Save(path, WithValue(value));
    } catch (const EIniFileException& e) {
      failure = e.what();
    }
    CloseHandle(held);
    if (c.saves) {
      EXPECT_EQ(failure, "") << c.share;
      EXPECT_EQ(Load(path), WithValue(value)) << c.share;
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
TEST(ReplaceFile, ASaveKeepsTheFilesAttributesAndAccessList) {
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

  Save(path, kNew);
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), marks);
  EXPECT_EQ(AccessListOf(path), list);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}
#else
// Root ignores permission bits, so the refusals below run as an unprivileged user.
using ReplaceFilePermissions = test_support::UnprivilegedFolder;

TEST_F(ReplaceFilePermissions, ReadOnlyFileIsRefusedAndKept) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  const std::string message = test_support::RunUnprivileged([&] { Save(path_, kNew); });
  EXPECT_EQ(message, WriteMessage(path_, EACCES));
  EXPECT_EQ(ReadBytes(path_), kOld);
  EXPECT_EQ(ListDir(dir_.path()), "config.ini");
}

TEST_F(ReplaceFilePermissions, FolderWithoutWriteAccessRefusesANewFile) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged([&] { Save(path_, kNew); });
  EXPECT_EQ(message, WriteMessage(path_, EACCES));
  EXPECT_FALSE(Exists(path_));
}

TEST_F(ReplaceFilePermissions, FolderWithoutWriteAccessStillLetsAWritableFileChange) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged([&] { Save(path_, kNew); });
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadBytes(path_), kNew);
  EXPECT_EQ(ListDir(dir_.path()), "config.ini");
}

// Even rewritten in place, a file the new contents do not fit keeps its old
// contents: the space is reserved before anything is cut.
TEST_F(ReplaceFilePermissions, InPlaceOnAFullDiskKeepsTheOldFile) {
  WriteBytes(path_, kOld);
  GiveAway(path_);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  const std::string message = test_support::RunUnprivileged([&] {
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
    const rlimit limit{1024, 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    Save(path_, std::string(4096, 'v'));
  });
  EXPECT_EQ(message, WriteMessage(path_, EFBIG));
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
  const std::string check = test_support::RunUnprivileged([&] { CheckWritable(Path(path)); });
  const std::string save = test_support::RunUnprivileged([&] { Save(path, kNew); });
  EXPECT_EQ(check, save);
  EXPECT_EQ(save.empty(), c.saves) << save;
  EXPECT_EQ(ReadBytes(path), c.saves ? kNew : kOld);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

constexpr unsigned kOtherUser = 1234;
INSTANTIATE_TEST_SUITE_P(
    ReplaceFile, CheckAndSaveAgree,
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

// The new contents are nobody else's until the replacement holds the
// file's own bits: the temporary file is made 0600, whatever the umask.
// Seen on a save that dies in the middle of writing it (a write beyond the
// file size limit ends the process), which leaves it as it was made.
TEST(ReplaceFile, TheTemporaryFileIsTheOwnersAloneUntilItTakesTheFilesBits) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  WriteBytes(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::umask(0);
    const rlimit no_core{0, 0};
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      Save(path, std::string(4096, 'v'));
    } catch (...) {
    }
    ::_exit(0);  // not reached where the write ended the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(ReadBytes(path), kOld);
  // Beside the file, the one temporary file the save made.
  const std::string prefix = detail::TempPrefix(Path("config.ini"));
  std::string temp;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "config.ini") continue;
    EXPECT_TRUE(temp.empty() && name.starts_with(prefix)) << ListDir(dir.path());
    temp = name;
  }
  ASSERT_FALSE(temp.empty()) << ListDir(dir.path());
  EXPECT_EQ(ModeOf(dir.File(temp)), 0600u) << temp;
}

// A save sets no process-wide umask, which would race with every other
// thread that creates a file.
TEST(ReplaceFile, ANewFileTakesItsModeWithoutTouchingTheUmask) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  const mode_t previous = ::umask(027);
  const std::string message = test_support::RunWithoutUmask([&] { Save(path, kDb); });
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
      Load(path_);
      ADD_FAILURE() << "the link was read";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to read " + path_ + ": " + refusal);
    }
    try {
      Save(path_, kPos);
      ADD_FAILURE() << "the link was written through";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path_ + ": " + refusal);
    }
    EXPECT_THROW(CheckWritable(Path(path_)), EIniFileException);
    EXPECT_EQ(ReadBytes(system_ + "/shadow"), "root:secret\n");
    EXPECT_EQ(ListDir(system_), "shadow");
    EXPECT_EQ(ListDir(store_), "config.ini");
    ASSERT_EQ(::unlink(path_.c_str()), 0);
  }

  // Root's own link, which the user has turned to somewhere else further on.
  PlantLink(store_ + "/shared.ini", path_, 0);
  PlantLink(system_ + "/shadow", store_ + "/shared.ini", test_support::kNobody);
  EXPECT_THROW(Save(path_, kPos), EIniFileException);
  EXPECT_EQ(ReadBytes(system_ + "/shadow"), "root:secret\n");
}

TEST_F(RootInAStoreUsersFolder, LinksOfRootAndOfTheRunningUserAreFollowedAndKept) {
  // Store IT keeps the file elsewhere on purpose.
  WriteBytes(system_ + "/store017.ini", kOld);
  PlantLink(system_ + "/store017.ini", path_, 0);
  Save(path_, kNew);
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
  EXPECT_EQ(test_support::RunUnprivileged([&] { Save(path_, kNew); }), "");
  EXPECT_EQ(ReadBytes(store_ + "/real.ini"), kNew);
}

TEST_F(RootInAStoreUsersFolder, ANewFileBelongsToTheFolderOwnerAndStaysSaveable) {
  const mode_t previous = ::umask(022);
  Save(path_, kDb);
  Save(system_ + "/config.ini", kDb);
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test_support::kNobody);
  EXPECT_EQ(st.st_gid, test_support::kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // In root's own folder, a new file is root's.
  ASSERT_EQ(::stat((system_ + "/config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  // The store's user saves it afterwards.
  EXPECT_EQ(test_support::RunUnprivileged([&] { Save(path_, kNew); }), "");
  EXPECT_EQ(Load(path_), kNew);
}

// A disk that fills up in the middle of a write leaves the old file whole.
TEST(ReplaceFile, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  const std::string big_value(4096, 'v');
  WriteBytes(path, kOld);
  const std::string message =
      test_support::RunWithFileSizeLimit(1024, [&] { Save(path, big_value); });
  EXPECT_EQ(message, WriteMessage(path, EFBIG));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(ListDir(dir.path()), "config.ini");
}

#endif

TEST(ReplaceFile, WriteIntoAMissingFolderIsRefused) {
  TempDir dir;
  const std::string path = dir.File("gone/config.ini");
  EXPECT_EQ(Load(path), std::nullopt);
  try {
    Save(path, kDb);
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
}  // namespace storeconfig::platform
