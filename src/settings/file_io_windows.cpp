#include <windows.h>
// windows.h names its own ReplaceFile; ours is settings::file_io::ReplaceFile.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "settings/errors.h"
#include "settings/file_io.h"

namespace settings::file_io {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Another program may hold config.ini open for a moment (the client
// application reading it, a second instance saving, a virus scanner), and a
// file being replaced cannot be opened until the replacement is done: the
// system then answers with a sharing violation or access denied. Those pass
// within milliseconds, so a step that meets one is tried again for up to a
// second; a lasting refusal is reported as before, its error kept.
constexpr int kBusyRetries = 50;
constexpr DWORD kBusyPauseMs = 20;

bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

template <typename Step>
bool RetryWhileBusy(Step step) {
  for (int retry = 0;; ++retry) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (!Busy(error) || retry == kBusyRetries) return false;
    Sleep(kBusyPauseMs);
  }
}

HANDLE OpenWhenFree(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetryWhileBusy([&] {
    handle = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

// The system's words for `error` (a GetLastError value), in the ANSI code
// page, without the line break and the full stop that end them.
std::string Reason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason =
      length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  // The ideographic full stop of a Chinese system, in code page 936.
  if (reason.ends_with("\xA1\xA3")) reason.resize(reason.size() - 2);
  return reason;
}

[[noreturn]] void FailWriteCode(const std::string& path, DWORD error) {
  FailWrite(path, Reason(error));
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// Where the folder takes no new file. The space for the new contents is
// reserved before a byte of the old is touched, so that a full disk leaves
// the old file whole; then they are written from the start and the rest cut.
// The folder part of `path`, with its separator ("" for a bare name), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A new temporary file beside `path`, its name in `temp`: the prefix of
// the file's temporary files, the process and a count, so that no two
// saves meet on one name.
HANDLE CreateTemp(const std::string& path, DWORD attributes, std::string& temp) {
  static std::atomic<unsigned> count{0};
  const auto [folder, name] = SplitPath(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + detail::TempPrefix(name) + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(count++);
    const HANDLE file =
        CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

void RewriteInPlace(const std::string& path, std::string_view contents) {
  // Shared as the program that holds it open shares it; one that shares no
  // writing refuses it with a sharing violation, its own reason.
  Handle file(OpenWhenFree(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  if (!file.valid()) FailWriteCode(path, GetLastError());
  LARGE_INTEGER size{};
  size.QuadPart = static_cast<LONGLONG>(contents.size());
  LARGE_INTEGER old_size{};
  const auto at = [&](LONGLONG offset) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) != 0;
  };
  const bool reserved =
      GetFileSizeEx(file.get(), &old_size) != 0 &&
      (size.QuadPart <= old_size.QuadPart || (at(size.QuadPart) && SetEndOfFile(file.get()) != 0));
  if (!reserved || !at(0) || !WriteAll(file.get(), contents) || !SetEndOfFile(file.get()) ||
      !FlushFileBuffers(file.get())) {
    FailWriteCode(path, GetLastError());
  }
  if (!file.Close()) FailWriteCode(path, GetLastError());
}

}  // namespace

std::optional<std::string> ReadFile(const std::string& path, std::size_t spare) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    FailRead(path, std::string(kNotARegularFile));
  }
  // Sharing deletion lets a writer replace the file while it is being read.
  Handle file(OpenWhenFree(path, GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    FailRead(path, Reason(error));
  }
  std::string contents;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) != 0) {
    contents.reserve(static_cast<std::size_t>(size.QuadPart) + spare);
  }
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
      FailRead(path, Reason(GetLastError()));
    }
    if (read == 0) break;
    contents.append(buffer, read);
  }
  return contents;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CheckWritable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;  // a new file
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) FailWrite(path, std::string(kNotARegularFile));
  // A read-only file is refused, as the system refuses to write it.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) FailWriteCode(path, ERROR_ACCESS_DENIED);
  Handle probe(OpenWhenFree(path, GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
  if (!probe.valid()) FailWriteCode(path, GetLastError());
}

void ReplaceFile(const std::string& path, std::string_view contents) {
  CheckWritable(path);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;

  // The new file takes the old one's hidden, system and archive marks.
  const DWORD kept = exists
                         ? attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                         : 0;
  std::string temp;
  Handle file(CreateTemp(path, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, temp));
  if (!file.valid()) {
    // Only where the folder's permissions allow no new file is a writable
    // file rewritten where it stands; a full disk refuses the write.
    const DWORD error = GetLastError();
    if (exists && error == ERROR_ACCESS_DENIED) return RewriteInPlace(path, contents);
    FailWriteCode(path, error);
  }
  // The first step that fails gives the reason.
  DWORD error = ERROR_SUCCESS;
  const auto step = [&error](bool done) {
    if (!done && error == ERROR_SUCCESS) error = GetLastError();
    return done;
  };
  bool ok = step(WriteAll(file.get(), contents)) && step(FlushFileBuffers(file.get()) != 0);
  ok = step(file.Close()) && ok;
  if (!ok) {
    DeleteFileA(temp.c_str());
    FailWriteCode(path, error);
  }
  if (!RetryWhileBusy([&] {
        return MoveFileExA(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      })) {
    error = GetLastError();
    DeleteFileA(temp.c_str());
    // A file another program keeps open (as C's fopen opens it) cannot be
    // replaced, but where that program shares the writing it can be
    // rewritten where it stands, as the system's profile functions do.
    if (exists && Busy(error)) return RewriteInPlace(path, contents);
    FailWriteCode(path, error);
  }
}

namespace {

// The name of the lock: a named mutex of the session, which the system
// releases when its holder dies (an abandoned mutex is granted).
std::wstring LockName(const std::string& key) {
  std::wstring name = L"Local\\storeconfig:";
  const int size = static_cast<int>(key.size());
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, key.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_ACP, 0, key.data(), size, wide.data(), static_cast<int>(wide.size()));
  for (wchar_t& c : wide) {
    if (c == L'\\') c = L'/';
  }
  name += wide;
  return name.substr(0, MAX_PATH - 1);
}

}  // namespace

namespace detail {

std::string LockKey(const std::string& path) {
  char full[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  std::string key = length > 0 && length <= MAX_PATH ? std::string(full, length) : path;
  CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

std::intptr_t AcquireLock(const std::string& key) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, LockName(key).c_str());
  if (mutex == nullptr) return -1;
  WaitForSingleObject(mutex, INFINITE);
  return reinterpret_cast<std::intptr_t>(mutex);
}

void ReleaseLock(std::intptr_t handle) {
  if (handle == -1) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace detail

void RemoveLeftovers(const std::string& path) {
  const auto [folder, name] = SplitPath(path);
  const std::string prefix = detail::TempPrefix(name);
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches short names too: only our own names count.
    if (std::string_view(found.cFileName).starts_with(prefix)) {
      DeleteFileA((folder + found.cFileName).c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace settings::file_io
