// Time from CreateProcess to a shown window, of storeconfig.exe against a
// bare Win32 window of the same size and font, run alternately (under Wine
// here: bench/win32/run_startup_bench.sh):
//   startup_bench <storeconfig.exe> <bare_window.exe> <folder with config.ini> [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "settings/location.h"
#include "settings/settings_file.h"

using namespace storeconfig;

namespace {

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

// Milliseconds until the program shows its window; then it is closed.
double TimeToWindow(const std::wstring& program, const std::wstring& folder) {
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const auto start = std::chrono::steady_clock::now();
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
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr,
                  L"usage: startup_bench <storeconfig.exe> <bare_window.exe> <folder> [runs]\n");
    return 2;
  }
  const int runs = argc > 4 ? _wtoi(argv[4]) : 15;
  // A complete config.ini, so that the window opens without a box.
  SetCurrentDirectoryW(argv[3]);
  settings::SaveSettings(settings::ConfigFilePath(), [](std::string_view key) {
    return key == "UNITNAME" ? std::string("\xBB\xAA\xB6\xAB\xC7\xF8") : std::string("pos");
  });
  TimeToWindow(argv[1], argv[3]);  // warm the caches for both
  TimeToWindow(argv[2], argv[3]);
  std::vector<double> tool, bare;
  for (int i = 0; i < runs; ++i) {
    tool.push_back(TimeToWindow(argv[1], argv[3]));
    bare.push_back(TimeToWindow(argv[2], argv[3]));
  }
  const double t = Median(tool), b = Median(bare);
  std::printf("%d alternating runs, median time to a shown window\n", runs);
  std::printf("  bare Win32 window   %7.1f ms\n", b);
  std::printf("  storeconfig.exe     %7.1f ms  %.2fx  (target <= 1.10x)\n", t, t / b);
  std::printf("  storeconfig.exe is %lld bytes (target <= 1572864)\n", FileSize(argv[1]));
  return 0;
}
