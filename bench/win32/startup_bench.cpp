// storeconfig.exe against a bare Win32 window of the same size and font,
// run alternately (under Wine here: bench/win32/run_startup_bench.sh):
// the time from CreateProcess to a shown window, and the time from the
// close request (the close box's WM_SYSCOMMAND SC_CLOSE, once the program
// waits for input) to the end of the process.
//   startup_bench <storeconfig.exe> <bare_window.exe> <folder with config.ini> [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "settings/location.h"
#include "settings/settings_file.h"

using namespace storeconfig;

namespace {

using Clock = std::chrono::steady_clock;

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK Find(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT r{};
  GetWindowRect(window, &r);
  if (pid == search->pid && IsWindowVisible(window) && r.right - r.left > 100) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Times {
  double to_window;  // from CreateProcess to the shown window
  double to_exit;    // from the close request to the end of the process
  bool ended;        // within 10 s of the close request
};

Times Measure(const std::wstring& program, const std::wstring& folder) {
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const auto start = Clock::now();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    std::fwprintf(stderr, L"cannot start %ls\n", program.c_str());
    std::exit(1);
  }
  Search search{process.dwProcessId, nullptr};
  while (search.found == nullptr) {
    EnumWindows(&Find, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(1);
  }
  Times times{MsSince(start), 0, false};
  // Closed once it has settled: waiting for input, its window painted.
  WaitForInputIdle(process.hProcess, 5000);
  Sleep(200);
  const auto close = Clock::now();
  PostMessageW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0);
  times.ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  times.to_exit = MsSince(close);
  if (!times.ended) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return times;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

const char* Verdict(bool met) { return met ? "" : "  MISSED"; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr,
                  L"usage: startup_bench <storeconfig.exe> <bare_window.exe> <folder> [runs]\n");
    return 2;
  }
  const int runs = std::max(1, argc > 4 ? _wtoi(argv[4]) : 15);
  // A complete config.ini, so that the window opens without a box.
  SetCurrentDirectoryW(argv[3]);
  settings::SaveSettings(settings::ConfigFilePath(), [](std::string_view key) {
    return key == "UNITNAME" ? std::string("\xBB\xAA\xB6\xAB\xC7\xF8") : std::string("pos");
  });
  Measure(argv[1], argv[3]);  // warm the caches for both
  Measure(argv[2], argv[3]);
  std::vector<double> tool_start, bare_start, tool_close, bare_close;
  int tool_stuck = 0, bare_stuck = 0;
  for (int i = 0; i < runs; ++i) {
    const Times tool = Measure(argv[1], argv[3]);
    const Times bare = Measure(argv[2], argv[3]);
    tool_start.push_back(tool.to_window);
    bare_start.push_back(bare.to_window);
    tool_close.push_back(tool.to_exit);
    bare_close.push_back(bare.to_exit);
    tool_stuck += tool.ended ? 0 : 1;
    bare_stuck += bare.ended ? 0 : 1;
  }
  const double ts = Median(tool_start), bs = Median(bare_start);
  const double tc = Median(tool_close), bc = Median(bare_close);
  std::printf("%d alternating runs, medians\n", runs);
  std::printf("time to a shown window\n");
  std::printf("  bare Win32 window   %7.1f ms\n", bs);
  std::printf("  storeconfig.exe     %7.1f ms  %.2fx  (target <= 1.10x)%s\n", ts, ts / bs,
              Verdict(ts <= 1.10 * bs));
  std::printf("close request (SC_CLOSE) to the end of the process\n");
  std::printf("  bare Win32 window   %7.1f ms\n", bc);
  std::printf("  storeconfig.exe     %7.1f ms  %+.1f ms over the bare window  (goal <= 100 ms)%s\n",
              tc, tc - bc, Verdict(tc <= 100));
  if (tool_stuck + bare_stuck > 0) {
    std::printf("  not ended 10 s after the close request: storeconfig.exe %d, bare window %d\n",
                tool_stuck, bare_stuck);
  }
  std::printf("storeconfig.exe is %lld bytes (target <= 1572864)\n", FileSize(argv[1]));
  return 0;
}
