// ".." on a path leads back to the folder the lookup came through, however
// a store's user moves the folder below it meanwhile. The user's move is
// made at the very moment the lookup has entered that folder: this program
// takes the system's openat itself, and moves the folder once the lookup
// has opened it, between one step of the lookup and the next.
#undef _FORTIFY_SOURCE  // this file defines openat, which the fortified header defines inline
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "test_support/test_support.h"

namespace {

// The user's move, made once, after the next openat of `name`. Constant
// data: the program's first openat may come before any constructor ran.
struct Armed {
  const char* name;
  void (*move)(void* context);
  void* context;
};
Armed armed{};

}  // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const int fd = static_cast<int>(::syscall(SYS_openat, folder, name, flags, mode));
  if (fd >= 0 && armed.move != nullptr && std::strcmp(armed.name, name) == 0) {
    const int error = errno;
    const Armed now = armed;
    armed = {};
    now.move(now.context);
    errno = error;
  }
  return fd;
}

namespace storeconfig::platform {
namespace {

using test_support::ListDir;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr char kNew[] = "[unitsinfo]\r\nUNITNAME=new\r\n";

// The bytes of `path`, or "(none)".
std::string Held(const std::string& path) {
  return test_support::Exists(path) ? ReadBytes(path) : "(none)";
}

// The store's folder `store` holds the folder `moved`, and `elsewhere` is a
// folder beside it; the user moves `moved` into `elsewhere` the moment the
// lookup has entered it.
class ParentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(store_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((store_ + "/moved").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(elsewhere_.c_str(), 0755), 0);
  }
  void TearDown() override { armed = {}; }
  // The move, armed for the next time the folder is opened by its name.
  void MoveWhenOpened() {
    moves_ = 0;
    armed = {"moved", [](void* context) { static_cast<ParentFolder*>(context)->Move(); }, this};
  }
  void Move() {
    std::filesystem::rename(store_ + "/moved", elsewhere_ + "/moved");
    ++moves_;
  }
  // Where the user moved the folder, nothing was written.
  void ExpectElsewhereUntouched() {
    EXPECT_EQ(moves_, 1) << "the folder was never entered";
    EXPECT_EQ(ListDir(elsewhere_), "moved");
    EXPECT_EQ(ListDir(elsewhere_ + "/moved"), "");
  }

  TempDir dir_;
  const std::string store_ = dir_.File("store017");
  const std::string elsewhere_ = dir_.File("elsewhere");
  int moves_ = 0;
};

TEST_F(ParentFolder, LeadsBackToTheFolderTheLookupCameThrough) {
  struct Case {
    const char* name;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"a file's path", [this] { ReplaceFile(Path(store_ + "/moved/../config.ini"), kNew); }},
      {"a folder's path, then its file",
       [this] { ReplaceFile(File(Folder::Open(store_ + "/moved/.."), "config.ini"), kNew); }},
      {"a path from a folder held",
       [this] { ReplaceFile(File(Folder::Open(store_), "moved/../config.ini"), kNew); }},
      {"a path from the current folder",
       [this] {
         const test_support::CurrentDir here(store_);
         ReplaceFile(Path("moved/../config.ini"), kNew);
       }},
      {"through root's link to the folder",
       [this] {
         ASSERT_EQ(::symlink("moved", (store_ + "/link").c_str()), 0);
         ReplaceFile(Path(store_ + "/link/../config.ini"), kNew);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveWhenOpened();
    c.save();
    EXPECT_EQ(Held(store_ + "/config.ini"), kNew);
    ExpectElsewhereUntouched();
    std::filesystem::remove_all(store_);
    std::filesystem::remove_all(elsewhere_);
    SetUp();
  }
}

// Past a link, ".." is the folder above where the link led, as the system
// has it; where the path climbs above the folder it starts from, the
// system's own parent of that folder.
TEST_F(ParentFolder, FollowsTheSystemPastLinksAndAboveTheStart) {
  ASSERT_EQ(::mkdir((elsewhere_ + "/inner").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((elsewhere_ + "/inner").c_str(), (store_ + "/away").c_str()), 0);
  ReplaceFile(Path(store_ + "/away/../config.ini"), kNew);
  EXPECT_EQ(Held(elsewhere_ + "/config.ini"), kNew);

  ASSERT_EQ(::symlink("moved/..", (store_ + "/up").c_str()), 0);
  ReplaceFile(File(Folder::Open(store_ + "/moved"), "../up/../config.ini"), kNew);
  EXPECT_EQ(Held(dir_.File("config.ini")), kNew);
  EXPECT_EQ(ListDir(store_), "away moved up");

  ReplaceFile(Path("/../" + store_ + "/../config.ini"), "root");
  EXPECT_EQ(Held(dir_.File("config.ini")), "root");
}

// A link of the store's user found after "..": the refusal names it by the
// path as given.
TEST_F(ParentFolder, ARefusedLinkIsNamedByThePathGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user";
  ASSERT_EQ(::symlink((elsewhere_ + "/planted").c_str(), (store_ + "/config.ini").c_str()), 0);
  ASSERT_EQ(
      ::lchown((store_ + "/config.ini").c_str(), test_support::kNobody, test_support::kNobody), 0);
  const std::string refusal = "it is a symbolic link of user " +
                              std::to_string(test_support::kNobody) +
                              ", and links of other users are not followed";
  const std::string path = store_ + "/moved/../config.ini";
  try {
    ReplaceFile(Path(path), kNew);
    ADD_FAILURE() << "the link was written through";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ": " + refusal);
  }
  const std::string through = store_ + "/moved/../config.ini/../x";
  try {
    ReplaceFile(Path(through), kNew);
    ADD_FAILURE() << "the link was followed";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + through + ": it leads through " +
                                         store_ + "/moved/../config.ini, a symbolic link of user " +
                                         std::to_string(test_support::kNobody) +
                                         ", and links of other users are not followed");
  }
  EXPECT_EQ(ListDir(elsewhere_), "");
}

}  // namespace
}  // namespace storeconfig::platform
