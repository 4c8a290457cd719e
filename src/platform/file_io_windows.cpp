#include <windows.h>
// windows.h names its own ReplaceFile; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/converter.h"
#include "platform/current_directory.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/journal_site.h"
#include "platform/long_path.h"
#include "platform/save_journal.h"

namespace storeconfig::platform {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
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

HANDLE OpenWhenFree(const Path& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  RetryWhileBusy([&] {
    handle = CreateFileW(ExtendedLengthPath(path).c_str(), access, share, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

DWORD AttributesOf(const Path& path) {
  return GetFileAttributesW(ExtendedLengthPath(path).c_str());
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

[[noreturn]] void FailWriteCode(const Path& path, DWORD error) { FailWrite(path, Reason(error)); }

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// A name for a new file beside `path` that no other save takes: the prefix
// of the file's temporary files, the process and a count. RemoveLeftovers
// finds them by the prefix.
Path TempBeside(const Path& path) {
  static std::atomic<unsigned> count{0};
  return path.parent_path() /
         (detail::TempPrefix(path.filename()) + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(count++));
}

// A new temporary file beside `path`, its name in `temp`.
HANDLE CreateTemp(const Path& path, DWORD attributes, Path& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempBeside(path);
    const HANDLE file = CreateFileW(ExtendedLengthPath(temp).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// The file a link named `path` leads to (a symbolic link, a junction on the
// way), so that the replacement takes the target's place and the link
// stays; `path` itself where it is no link or leads nowhere.
Path FinalPath(const Path& path) {
  Handle file(CreateFileW(ExtendedLengthPath(path).c_str(), 0,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                                   static_cast<DWORD>(final_path.size()), 0);
    if (length == 0) return path;
    if (length < final_path.size()) {
      final_path.resize(length);
      return final_path;
    }
    final_path.resize(length);
  }
}

// The security descriptor of the file at `path` with its access list
// alone, or nothing where it cannot be read.
std::vector<unsigned char> AccessListOf(const Path& path) {
  DWORD size = 0;
  GetFileSecurityW(ExtendedLengthPath(path).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<unsigned char> descriptor(size);
  if (size == 0 || GetFileSecurityW(ExtendedLengthPath(path).c_str(), DACL_SECURITY_INFORMATION,
                                    descriptor.data(), size, &size) == 0) {
    descriptor.clear();
  }
  return descriptor;
}

// The entries of a security descriptor's access list, as bytes.
std::string_view EntriesOf(std::vector<unsigned char>& descriptor) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  ACL* list = nullptr;
  if (descriptor.empty() ||
      GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) == 0 || !present ||
      list == nullptr) {
    return {};
  }
  return {reinterpret_cast<const char*>(list), list->AclSize};
}

// Gives the file `to` (a new one of this process's) the access list of
// `from` where store IT set one of its own, one that a new file there does
// not get. Where it cannot be read or given, the new file keeps the
// folder's; the save stands.
void CopyAccessList(const Path& from, const Path& to) {
  std::vector<unsigned char> kept = AccessListOf(from);
  std::vector<unsigned char> fresh = AccessListOf(to);
  if (kept.empty() || EntriesOf(kept) == EntriesOf(fresh)) return;
  SetFileSecurityW(ExtendedLengthPath(to).c_str(), DACL_SECURITY_INFORMATION, kept.data());
}

// Gives the new file `to` the creation time of the file at `from`.
void KeepCreationTime(const Path& from, HANDLE to) {
  WIN32_FILE_ATTRIBUTE_DATA old{};
  if (GetFileAttributesExW(ExtendedLengthPath(from).c_str(), GetFileExInfoStandard, &old) == 0)
    return;
  SetFileTime(to, &old.ftCreationTime, nullptr, nullptr);
}

// The system's id of the open file (its volume and index), which a rewrite
// in place keeps and a replacement changes.
std::string Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0) return {};
  wchar_t digits[32];
  swprintf(digits, 32, L"%08lx:%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
           static_cast<unsigned long>(info.nFileIndexHigh),
           static_cast<unsigned long>(info.nFileIndexLow));
  std::string identity;
  for (const wchar_t* c = digits; *c != L'\0'; ++c) identity += static_cast<char>(*c);
  return identity;
}

bool SeekTo(HANDLE file, LONGLONG offset) {
  LARGE_INTEGER position{};
  position.QuadPart = offset;
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// `contents` over the open file from its start, the rest cut, flushed.
bool Overwrite(HANDLE file, std::string_view contents) {
  return SeekTo(file, 0) && WriteAll(file, contents) && SetEndOfFile(file) != 0 &&
         FlushFileBuffers(file) != 0;
}

// All that can be read from the open file, from its start.
bool ReadAll(HANDLE file, std::string& bytes) {
  if (!SeekTo(file, 0)) return false;
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) return true;
    bytes.append(buffer, read);
  }
}

// The journal beside the file `target` names.
Path JournalBeside(const Path& target) {
  return target.parent_path() / journal::Name(target.filename());
}

void DeleteWhenFree(const Path& path) {
  RetryWhileBusy([&] {
    return DeleteFileW(ExtendedLengthPath(path).c_str()) != 0 ||
           GetLastError() == ERROR_FILE_NOT_FOUND;
  });
}

// Where the file cannot be replaced. With `journaled`, the new contents are
// first made durable in the journal beside the file (`target`, after its
// links), with a check of each block of the old ones, so that a save
// killed at any later moment is finished by the next start; then the
// space for them is reserved without changing the file's size, so that a
// full disk leaves the old file whole and the client reads the old text
// until the new one is written; then they are written from the start and
// the rest cut; then the journal goes. A folder that takes no new file
// takes no journal either: there the rewrite goes on without one.
void RewriteInPlace(const File& given, const Path& target, std::string_view contents,
                    bool journaled) {
  const Path& path = given.path();
  // Shared as the program that holds it open shares it; one that shares no
  // writing refuses it with a sharing violation, its own reason.
  Handle file(OpenWhenFree(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_EXISTING));
  if (!file.valid()) FailWriteCode(path, GetLastError());
  LARGE_INTEGER old_size{};
  if (GetFileSizeEx(file.get(), &old_size) == 0) FailWriteCode(path, GetLastError());
  const Path journal_path = JournalBeside(target);
  journaled = journaled && contents.size() <= journal::kMaxContents &&
              static_cast<std::uint64_t>(old_size.QuadPart) <= journal::kMaxContents;
  if (journaled) {
    std::string old_contents;
    if (!ReadAll(file.get(), old_contents)) FailWriteCode(path, GetLastError());
    Handle journal(CreateFileW(ExtendedLengthPath(journal_path).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    journaled = journal.valid();
    // One that stands there already and stays applicable blocks the save.
    if (!journaled && GetLastError() == ERROR_FILE_EXISTS) CheckJournalNameTaken(given);
    if (journaled) {
      if (!WriteAll(journal.get(),
                    journal::Compose(Identity(file.get()), old_contents, contents)) ||
          !FlushFileBuffers(journal.get()) || !journal.Close()) {
        const DWORD error = GetLastError();
        journal.Close();
        DeleteWhenFree(journal_path);
        FailWriteCode(path, error);
      }
    }
  }
  const auto size = static_cast<LONGLONG>(contents.size());
  if (size > old_size.QuadPart) {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = size;
    // Not every file system reserves; a full disk refuses.
    if (SetFileInformationByHandle(file.get(), FileAllocationInfo, &allocation,
                                   sizeof allocation) == 0 &&
        (GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL)) {
      // Nothing of the old contents was touched, and the file's size is
      // as it was: the journal goes.
      const DWORD error = GetLastError();
      if (journaled) DeleteWhenFree(journal_path);
      FailWriteCode(path, error);
    }
  }
  // A failure from here on leaves the journal: the next start finishes the
  // rewrite, rather than leave the file torn.
  if (!Overwrite(file.get(), contents) || !file.Close()) FailWriteCode(path, GetLastError());
  if (journaled) DeleteWhenFree(journal_path);
}

}  // namespace

std::optional<std::string> ReadFile(const File& given, std::size_t spare) {
  const Path& path = given.path();
  const DWORD attributes = AttributesOf(path);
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
    if (static_cast<std::uint64_t>(size.QuadPart) > kLargestFile) {
      FailRead(path, std::string(kTooLarge));
    }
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
    // Grown while it was read.
    if (contents.size() > kLargestFile) FailRead(path, std::string(kTooLarge));
  }
  return contents;
}

bool Exists(const File& file) { return AttributesOf(file.path()) != INVALID_FILE_ATTRIBUTES; }

void CheckWritable(const File& file) {
  const Path& path = file.path();
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;  // a new file
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) FailWrite(path, std::string(kNotARegularFile));
  // A read-only file is refused, as the system refuses to write it.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) FailWriteCode(path, ERROR_ACCESS_DENIED);
  Handle probe(OpenWhenFree(path, GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
  if (!probe.valid()) FailWriteCode(path, GetLastError());
}

void ReplaceFile(const File& given, std::string_view contents, SaveOwnership* /*ownership*/) {
  const Path& path = given.path();
  CheckWritable(given);
  const DWORD attributes = AttributesOf(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A link goes on leading where it led: the file it names is replaced.
  const Path target = exists ? FinalPath(path) : path;

  // The new file takes the old one's hidden, system and archive marks.
  const DWORD kept = exists
                         ? attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                         : 0;
  Path temp;
  Handle file(CreateTemp(target, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, temp));
  if (!file.valid()) {
    // Only where the folder's permissions allow no new file is a writable
    // file rewritten where it stands; a full disk refuses the write.
    const DWORD error = GetLastError();
    if (exists && error == ERROR_ACCESS_DENIED)
      return RewriteInPlace(given, target, contents, false);
    FailWriteCode(path, error);
  }
  // The first step that fails gives the reason.
  DWORD error = ERROR_SUCCESS;
  const auto step = [&error](bool done) {
    if (!done && error == ERROR_SUCCESS) error = GetLastError();
    return done;
  };
  bool ok = step(WriteAll(file.get(), contents)) && step(FlushFileBuffers(file.get()) != 0);
  if (ok && exists) KeepCreationTime(target, file.get());
  ok = step(file.Close()) && ok;
  if (!ok) {
    DeleteFileW(ExtendedLengthPath(temp).c_str());
    FailWriteCode(path, error);
  }
  // What store IT set on the file stays with it: its marks (above), its
  // access list and its creation time.
  if (exists) CopyAccessList(target, temp);
  // One rename puts the new file in the old one's place: a reader finds
  // the one or the other, never none. (The system's ReplaceFileW keeps
  // more, but passes through a moment without the file.)
  if (!RetryWhileBusy([&] {
        return MoveFileExW(ExtendedLengthPath(temp).c_str(), ExtendedLengthPath(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      })) {
    error = GetLastError();
    DeleteFileW(ExtendedLengthPath(temp).c_str());
    // A file another program keeps open (as C's fopen opens it) cannot be
    // replaced, but where that program shares the writing it can be
    // rewritten where it stands, as the system's profile functions do.
    if (exists && Busy(error)) return RewriteInPlace(given, target, contents, true);
    FailWriteCode(path, error);
  }
}

namespace {

// The name of the lock: a named mutex of the session, which the system
// releases when its holder dies (an abandoned mutex is granted).
// A name too long for the system ends in a hash of the whole key, so that
// two folders never share a lock by their names' first characters.
std::wstring LockName(const std::string& key) {
  std::wstring name = L"Local\\storeconfig:";
  const std::u16string wide = encodings::DecodeUtf8(key).value_or(std::u16string());
  for (const char16_t c : wide) name += c == u'\\' ? L'/' : static_cast<wchar_t>(c);
  constexpr std::size_t kLongest = MAX_PATH - 1;
  if (name.size() <= kLongest) return name;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char byte : key) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  }
  wchar_t digits[17];
  swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return name.substr(0, kLongest - 17) + L"#" + digits;
}

std::u16string_view Utf16(const std::wstring& text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

// Windows reaches a folder by its path: a store's user cannot make links.
struct detail::HeldFolder {};
struct detail::Place {};

Folder::Folder(Path path, std::shared_ptr<const detail::HeldFolder> held)
    : path_(std::move(path)), held_(std::move(held)) {}

Folder Folder::Open(const Path& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    throw FileError("Unable to enter", path, Reason(GetLastError()));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw FileError("Unable to enter", path, Reason(ERROR_DIRECTORY));
  }
  return Folder(detail::Absolute(path), nullptr);
}

Path Folder::SystemPath() const { return path_; }

Folder Folder::Current() { return Folder(CurrentDirectory(), nullptr); }

File::File(const Path& path) : path_(path) {}

File::File(const Folder& folder, const Path& name) : path_(folder.path() / name) {}

std::string PathText(const Path& path) {
  const std::u16string_view name = Utf16(path.native());
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    const bool pair = i + 1 < name.size() && name[i] >= 0xD800 && name[i] < 0xDC00 &&
                      name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000;
    const std::size_t length = pair ? 2 : 1;
    text += encodings::EncodeCodePage(name.substr(i, length)).value_or("?");
    i += length;
  }
  return text;
}

namespace detail {

// The final name of the file's folder (where a link leads) in capitals, in
// UTF-8: one name, however it is spelled and whether the file exists yet,
// as on Linux, where the lock is the folder's.
std::string LockKey(const File& given) {
  const Path& path = given.path();
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) + 1, L'\0');
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  const Path file = length > 0 && length < full.size() ? Path(full.substr(0, length)) : path;
  // Both in the system's final form, so that the name is the same before
  // and after the first save.
  std::wstring folder =
      (Exists(file) ? FinalPath(file).parent_path() : FinalPath(file.parent_path())).native();
  CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  return encodings::EncodeUtf8(Utf16(folder));
}

std::string FileIdentity(const File& file) {
  const Path& path = file.path();
  const Path target = Exists(file) ? FinalPath(path) : path;
  const Handle handle(OpenWhenFree(
      target, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
  return handle.valid() ? Identity(handle.get()) : std::string();
}

std::optional<std::intptr_t> AcquireLock(const File& /*file*/, const std::string& key,
                                         std::chrono::milliseconds wait) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, LockName(key).c_str());
  if (mutex == nullptr) return -1;
  // INFINITE is the largest DWORD: a longer wait is one just short of it.
  const DWORD ms =
      static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(wait.count(), INFINITE - 1));
  if (WaitForSingleObject(mutex, ms) == WAIT_TIMEOUT) {
    CloseHandle(mutex);
    return std::nullopt;
  }
  return reinterpret_cast<std::intptr_t>(mutex);
}

void ReleaseLock(std::intptr_t handle) {
  if (handle == -1) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// A named mutex tells nothing of its holder.
std::string LockHolder(const File& /*file*/) { return {}; }

}  // namespace detail

bool ReadableByEveryone(const File& /*file*/) { return false; }

namespace detail {
namespace {

// The journal beside a file and the file, on Windows: by their paths, the
// journal never through a link (a reparse point is not followed).
class WindowsJournalSite : public JournalSite {
 public:
  explicit WindowsJournalSite(const File& given)
      : target_(Exists(given) ? FinalPath(given.path()) : given.path()),
        journal_path_(JournalBeside(target_)),
        shown_(given.path().parent_path() / journal_path_.filename()) {}

  const Path& JournalPath() const override { return shown_; }

  bool JournalNamed() const override {
    return AttributesOf(journal_path_) != INVALID_FILE_ATTRIBUTES;
  }

  std::optional<NodeFacts> OpenJournal(std::string& reason) override {
    RetryWhileBusy([&] {
      journal_ = Handle(CreateFileW(
          ExtendedLengthPath(journal_path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      return journal_.valid();
    });
    if (!journal_.valid()) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) reason = Reason(error);
      return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(journal_.get(), &info) == 0) {
      reason = Reason(GetLastError());
      return std::nullopt;
    }
    journal_id_ = Identity(journal_.get());
    NodeFacts facts;
    facts.link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    facts.links = info.nNumberOfLinks;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.modified = LastWritten(info.ftLastWriteTime);
    return facts;
  }

  bool ReadJournal(std::size_t limit, std::string& bytes, std::string& reason) override {
    return ReadSome(journal_.get(), limit, bytes, reason);
  }

  bool RemoveJournal(std::string& reason) override {
    journal_.Close();
    if (RetryWhileBusy([&] {
          return DeleteFileW(ExtendedLengthPath(journal_path_).c_str()) != 0 ||
                 GetLastError() == ERROR_FILE_NOT_FOUND;
        })) {
      return true;
    }
    reason = Reason(GetLastError());
    return false;
  }

  bool EmptyJournal(std::string& reason) override {
    Handle writer(CreateFileW(ExtendedLengthPath(journal_path_).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Only the very journal that was read.
    if (!writer.valid() || Identity(writer.get()) != journal_id_ || !SeekTo(writer.get(), 0) ||
        SetEndOfFile(writer.get()) == 0 || FlushFileBuffers(writer.get()) == 0) {
      reason = Reason(GetLastError());
      return false;
    }
    return true;
  }

  std::optional<NodeFacts> OpenFile(std::string& identity, std::string& reason) override {
    file_ =
        Handle(OpenWhenFree(target_, GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    if (!file_.valid()) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) reason = Reason(error);
      return std::nullopt;
    }
    identity = Identity(file_.get());
    NodeFacts facts;
    facts.regular = true;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file_.get(), &info) != 0) {
      facts.modified = LastWritten(info.ftLastWriteTime);
    }
    return facts;
  }

  bool ReadWholeFile(std::size_t limit, std::string& bytes, std::string& reason) override {
    if (!SeekTo(file_.get(), 0)) {
      reason = Reason(GetLastError());
      return false;
    }
    return ReadSome(file_.get(), limit, bytes, reason);
  }

  bool OverwriteFile(std::string_view contents, std::string& reason) override {
    // Shared as the program that holds the file open shares it.
    Handle writer(
        OpenWhenFree(target_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (!writer.valid()) {
      reason = Reason(GetLastError());
      return false;
    }
    if (Identity(writer.get()) != Identity(file_.get())) {
      reason = "it was replaced meanwhile";
      return false;
    }
    if (Overwrite(writer.get(), contents)) return true;
    reason = Reason(GetLastError());
    return false;
  }

  static std::int64_t LastWritten(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
  }

  // The folder's access list decides who may write: no owners are asked.
  bool MayWrite(std::uint32_t /*user*/, const NodeFacts& /*file*/) const override { return true; }
  std::string UserName(std::uint32_t /*user*/) const override { return {}; }

 private:
  // At most `limit` more bytes of `file`, appended.
  static bool ReadSome(HANDLE file, std::size_t limit, std::string& bytes, std::string& reason) {
    char buffer[65536];
    while (limit > 0) {
      DWORD read = 0;
      if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(limit, sizeof buffer)), &read,
                      nullptr)) {
        reason = Reason(GetLastError());
        return false;
      }
      if (read == 0) return true;
      bytes.append(buffer, read);
      limit -= read;
    }
    return true;
  }

  Path target_;
  Path journal_path_;
  Path shown_;
  Handle journal_{INVALID_HANDLE_VALUE};
  std::string journal_id_;
  Handle file_{INVALID_HANDLE_VALUE};
};

}  // namespace

std::unique_ptr<JournalSite> OpenJournalSite(const File& file) {
  return std::make_unique<WindowsJournalSite>(file);
}

}  // namespace detail

void RemoveLeftovers(const File& file) {
  const Path& path = file.path();
  const Path target = Exists(file) ? FinalPath(path) : path;
  const Path folder = target.parent_path();
  const std::wstring prefix = detail::TempPrefix(target.filename());
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileW(ExtendedLengthPath(folder / (prefix + L"*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches short names too: only our own names count.
    if (std::wstring_view(found.cFileName).starts_with(prefix)) {
      DeleteFileW(ExtendedLengthPath(folder / found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace storeconfig::platform
