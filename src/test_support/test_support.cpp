/*
 * Sets up and inspects the surroundings of settings tests: config file text, throwaway folders,
 * raw file contents and, off Windows, child processes with reduced rights. Config text goes from
 * plain values through Stored, which scrambles the secrets, into ConfigText, which lays them out
 * in the order of kSettingTable. The Run functions share RunInChild, which forks so that a changed
 * user, a system call filter or a file size limit ends with the child and leaves the test process
 * as it was. FolderLockHolder forks too, so that the lock is held by another process.
 */
#include "test_support/test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/long_path.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/scrambler.h"
#include "settings/settings_file.h"

namespace storeconfig::test_support {

using namespace settings;

std::string Stored(std::string_view plain) {
  return std::string(kValueMarker) + ScrambleText(plain, kCodecKey);
}

namespace {

// A key missing from `values` throws with its name, so an incomplete map fails at once instead of
// producing an empty value.
const std::string& ValueOf(const Values& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end()) throw std::invalid_argument("no value for " + std::string(key));
  return it->second;
}

}  // namespace

std::string ConfigText(const Values& stored) {
  std::string text;
  std::string_view section;
  for (const SettingInfo& setting : kSettingTable) {
    // A header is written only where the section changes, so settings of one section must stand
    // together in the table: sections A, A, B give two headers, but A, B, A would give three.
    if (setting.section != section) {
      section = setting.section;
      text.append("[").append(section).append("]\r\n");
    }
    text.append(setting.key).append("=").append(ValueOf(stored, setting.key)).append("\r\n");
  }
  return text;
}

std::string ConfigWithPlainValues(const Values& plain) {
  Values stored = plain;
  for (const SettingInfo& setting : kSettingTable) {
    // Only secrets are replaced in the copy; other values go into the file exactly as given.
    if (setting.secret) stored[std::string(setting.key)] = Stored(ValueOf(plain, setting.key));
  }
  return ConfigText(stored);
}

// Calls made before a failure stay in the result next to the error text, so a test can see how far
// loading got.
Loaded LoadAll() {
  Loaded loaded;
  try {
    LoadSettings(ConfigFilePath(), [&](std::string_view key, const std::string& text) {
      loaded.calls.emplace_back(std::string(key), text);
    });
  } catch (const std::exception& e) {
    loaded.error = e.what();
  }
  return loaded;
}

#ifdef _WIN32
namespace {

// The names in `folder` but "." and "..", through the extended-length form:
// the C runtime's listing stops at MAX_PATH.
std::vector<std::wstring> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(platform::ExtendedLengthPath(folder / "*").c_str(), &found);
  // An unreadable folder gives the same empty list as an empty one; ListDir therefore checks the
  // folder before it calls this.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // This view points into `found`, which the next FindNextFileW overwrites, so each name is
    // copied into the list.
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Removes `path` with all it holds, whatever the length of its names; a
// link is removed, not what it leads to.
void RemoveTree(const std::filesystem::path& path) {
  const std::wstring system = platform::ExtendedLengthPath(path);
  const DWORD attributes = GetFileAttributesW(system.c_str());
  // A path that does not exist counts as already removed.
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete a read-only entry, so the attribute has to go first.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(system.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(system.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    // NamesIn has closed its search by the time it returns; a search handle still open on the
    // folder would hold up its removal below.
    for (const std::wstring& name : NamesIn(path)) RemoveTree(path / name);
  }
  RemoveDirectoryW(system.c_str());
}

}  // namespace

TempDir::TempDir() {
  static unsigned counter = 0;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    const auto candidate = base / ("storeconfig-test." + std::to_string(::GetCurrentProcessId()) +
                                   "." + std::to_string(++counter));
    // create_directory returns false when the name is taken, for instance by a folder left from an
    // earlier process with the same id; the loop then tries the next number, so .1 is followed by
    // .2.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      while (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
      folder_ = path_;
      return;
    }
  }
}

TempDir::TempDir(std::filesystem::path folder) : folder_(std::move(folder)) {
  // Clears what an earlier run left. RemoveTree reports no failure, but a folder that survives it
  // makes CreateDirectoryW fail below.
  RemoveTree(folder_);
  if (!CreateDirectoryW(platform::ExtendedLengthPath(folder_).c_str(), nullptr)) {
    throw std::runtime_error("cannot make " + folder_.string());
  }
  path_ = folder_.string();
}

TempDir::~TempDir() { RemoveTree(folder_); }
#else
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/storeconfig-test.XXXXXX";
  // mkdtemp replaces the six X characters inside `pattern` itself, so afterwards the string holds
  // the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  folder_ = path_;
}

TempDir::TempDir(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::remove_all(folder_);
  // Makes the last level only, so the parent must exist; false means that something still stands
  // at this path.
  if (!std::filesystem::create_directory(folder_)) {
    throw std::runtime_error("cannot make " + folder_.string());
  }
  path_ = folder_.string();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Undo any permission a test took away, so that the folder can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The mode is restored before the iterator steps on, because that step is what opens the
    // folder. Links are left out since chmod follows them and would change a folder outside this
    // tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      ::chmod(it->path().c_str(), 0755);
    }
  }
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ignored);
}
#endif

// The current folder belongs to the whole process, so nested objects must end in reverse order.
// One that enters a TempDir should be declared after it, so that the folder is left before it is
// removed.
CurrentDir::CurrentDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

CurrentDir::~CurrentDir() {
  std::error_code ignored;
  // The error code form keeps a vanished folder from throwing out of the destructor.
  std::filesystem::current_path(previous_, ignored);
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps Windows from turning the "\r\n" of ConfigText into "\r\r\n".
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state as well, so this check covers both steps.
  if (!out) throw std::runtime_error("cannot write " + path.filename().string());
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.filename().string());
  std::ostringstream out;
  // An empty file sets the fail state of `out`, yet str() still returns the empty string that is
  // wanted.
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

std::string ListDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(platform::ExtendedLengthPath(dir).c_str());
  // Makes a missing folder throw, as directory_iterator does in the other branch, instead of
  // looking empty.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw std::filesystem::filesystem_error("cannot list", dir,
                                            std::make_error_code(std::errc::not_a_directory));
  }
  for (const std::wstring& name : NamesIn(dir)) {
    names.push_back(std::filesystem::path(name).string());
  }
#else
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
#endif
  // The system lists names in no fixed order; sorting lets a test compare with one string, such as
  // "a b" for files b and a.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

#ifndef _WIN32
namespace {

// Runs `prepare` and then `body` in a child; the child reports the message
// of the exception `body` threw through a pipe.
std::string RunInChild(const std::function<void()>& prepare, const std::function<void()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return "";
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return "";
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Exit codes tell the parent what happened: 0 for success, 1 for an exception with a message,
    // 2 for one without, 3 for a failed `prepare`. Assertions inside `body` are recorded only in
    // the child's memory, so `body` has to report by throwing.
    int code = 0;
    std::string message;
    try {
      prepare();
    } catch (const std::exception& e) {
      message = std::string("child setup failed: ") + e.what();
      code = 3;
    }
    if (code == 0) {
      try {
        body();
      } catch (const std::exception& e) {
        message = e.what();
        code = message.empty() ? 2 : 1;
      }
    }
    const ssize_t ignored = ::write(pipe_fds[1], message.data(), message.size());
    static_cast<void>(ignored);
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[4096];
  ssize_t n;
  // Reads to the end before waiting: a message larger than the pipe's buffer would block the
  // child's write, and a parent already in waitpid would never drain it. The end arrives only
  // because the parent closed its own write end.
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, such as one stopped by the filter of RunWithoutUmask, fails the
  // test here.
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << "child ended by signal " << WTERMSIG(status);
  } else if (WEXITSTATUS(status) == 3) {
    ADD_FAILURE() << message;
  } else if (WEXITSTATUS(status) == 2) {
    ADD_FAILURE() << "child threw an exception without a message";
  }
  return message;
}

}  // namespace

std::string RunUnprivileged(const std::function<void()>& body) {
  return RunInChild(
      [] {
        if (::geteuid() != 0) return;
        // The groups must be dropped while still root; after setuid the process may no longer
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
          throw std::runtime_error("cannot become an unprivileged user");
        }
      },
      body);
}

std::string RunWithoutUmask(const std::function<void()>& body) {
  return RunInChild(
      [] {
        // The system ends the child at its first umask call.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_umask, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // Without this flag the kernel accepts a filter only from a privileged process.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
          throw std::runtime_error("cannot forbid umask");
        }
      },
      body);
}

std::string RunWithFileSizeLimit(std::size_t max_bytes, const std::function<void()>& body) {
  return RunInChild(
      [max_bytes] {
        // A write beyond the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lowers both the soft and the hard limit. It covers files but not pipes, so the child can
        // still send its message.
        const rlimit limit{max_bytes, max_bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
      },
      body);
}
FolderLockHolder::FolderLockHolder(const std::filesystem::path& folder) {
  int ready[2];
  if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(release_[1]);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The byte is 1 only once the lock is held, and the constructor waits for it, so a test never
    // starts ahead of the lock.
    const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    // No byte is ever sent here: closing release_[1] in the parent wakes the poll as a hang-up,
    // which needs the child's own copy closed first. The child leaves after 30 seconds at the
    // latest, and its exit frees the lock.
    pollfd until{release_[0], POLLIN, 0};
    ::poll(&until, 1, 30000);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release_[0]);
  char byte = 0;
  held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
  ::close(ready[0]);
}

void FolderLockHolder::Release() {
  // Covers a failed fork and a second call; pid_ is set to -1 below once the child has ended and
  // the lock is free.
  if (pid_ <= 0) return;
  ::close(release_[1]);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void UnprivilegedFolder::SetUp() {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  GiveAway(dir_.path());
}

void UnprivilegedFolder::GiveAway(const std::string& path) {
  // RunUnprivileged switches to kNobody only when run as root, so only then does the folder need
  // that owner.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
}

#endif

}  // namespace storeconfig::test_support
