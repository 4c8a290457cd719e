/*
 * Starts a program as a child with its three standard streams on pipes, feeds it the input and
 * gathers its exit code and both outputs in a Result. On Windows, Run and RunCommandLine differ
 * only in how they build the command line; RunLine does the rest, with one thread reading each
 * output. Elsewhere Run forks, and a single poll loop reads both outputs. The parent closes its
 * copies of the child's pipe ends, since a reader sees the end of the output only when no write
 * end is open.
 */
#include "cli/tests/program_run.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#include <thread>
#else
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string_view>

namespace storeconfig::cli::testing {

#ifdef _WIN32
namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only measures, in UTF-16 units. With the size given, no terminating zero is
  // counted.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

// One argument as the program's command-line parser splits it back.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there the run is doubled and one more escapes
    // the quote, so a\"b becomes a\\\"b. Before other characters the run stays as it is.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// A path the build gave in the host's form (/work/...), as Wine sees it.
std::wstring ProgramPath(const std::string& program) {
  std::wstring path = Wide(program);
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::string DropCarriageReturns(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF goes: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

void Drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
}

}  // namespace

// Children inherit every inheritable handle: the pipes of one run are made
// and handed over while no other thread of the tests makes its own, so that
// no child holds another run's pipe open.
std::mutex creation;

namespace {

// Runs the program at `path` with the whole `command_line`.
Result RunLine(const std::wstring& path, std::wstring command_line, const std::string& input) {
  std::unique_lock<std::mutex> creating(creation);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  CreatePipe(&in_read, &in_write, &inherit, 0);
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  // A child that inherited in_write would hold its own standard input open and never see its end.
  for (HANDLE ours : {in_write, out_read, err_read})
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  // Under a loaded Wine a start can fail for a moment; it is tried again.
  BOOL started = FALSE;
  DWORD start_error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    // CreateProcessW may write into the command line, so it gets RunLine's own mutable copy.
    started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    if (!started) start_error = GetLastError();
  }
  for (HANDLE theirs : {in_read, out_write, err_write}) CloseHandle(theirs);
  creating.unlock();
  Result result;
  if (!started) result.err = "CreateProcess failed: error " + std::to_string(start_error);
  if (started) {
    // Both readers run before the input is written, so a child that fills an output pipe first
    // cannot block against the parent.
    std::thread out([&] { Drain(out_read, result.out); });
    std::thread err([&] { Drain(err_read, result.err); });
    DWORD written = 0;
    if (!input.empty()) {
      WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    }
    CloseHandle(in_write);
    // Null keeps the loop below from closing it twice; after a failed start it is still open and
    // is closed there.
    in_write = nullptr;
    WaitForSingleObject(process.hProcess, 30000);
    out.join();
    err.join();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE ours : {in_write, out_read, err_read}) {
    if (ours != nullptr) CloseHandle(ours);
  }
  result.out_bytes = result.out;
  result.err_bytes = result.err;
  result.out = DropCarriageReturns(result.out);
  result.err = DropCarriageReturns(result.err);
  return result;
}

}  // namespace

Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& input) {
  const std::wstring path = ProgramPath(program);
  std::wstring command_line = Quoted(path);
  for (const std::string& arg : args) command_line += L" " + Quoted(Wide(arg));
  return RunLine(path, command_line, input);
}

Result RunCommandLine(const std::string& program, const std::string& arguments,
                      const std::string& input) {
  const std::wstring path = ProgramPath(program);
  return RunLine(path, Quoted(path) + L" " + Wide(arguments), input);
}
#else
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child keeps only descriptors 0 to 2; a leftover in[1] would keep its standard input from
    // ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!input.empty()) {
    const ssize_t ignored = ::write(in[1], input.data(), input.size());
    static_cast<void>(ignored);
  }
  ::close(in[1]);
  Result result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Ends when both outputs have ended, or when neither has had anything to report for 10 seconds.
  while (open > 0 && ::poll(fds, 2, 10000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips a negative descriptor, so the output that has ended no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and gives -1.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out_bytes = result.out;
  result.err_bytes = result.err;
  return result;
}
#endif

}  // namespace storeconfig::cli::testing
