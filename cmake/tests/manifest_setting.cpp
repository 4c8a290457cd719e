// Checks a setting of a Windows program's manifest as the system reads it,
// through the activation context made from the program's manifest resource:
//   manifest_setting <program.exe> <namespace> <name> <value>
// Exits 0 where the setting has the value, 1 otherwise (saying what it has).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A path the build gave in the host's form (/work/...), as Wine sees it.
std::wstring ProgramPath(const wchar_t* given) {
  std::wstring path = given;
  if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 5) {
    std::fwprintf(stderr, L"usage: manifest_setting <program.exe> <namespace> <name> <value>\n");
    return 2;
  }
  const std::wstring program = ProgramPath(argv[1]);
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = program.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
  const HANDLE activation = CreateActCtxW(&context);
  if (activation == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"%ls: no manifest the system reads (error %lu)\n", program.c_str(),
                  GetLastError());
    return 1;
  }
  wchar_t value[64] = L"";
  SIZE_T written = 0;
  const bool found = QueryActCtxSettingsW(0, activation, argv[2], argv[3], value,
                                          sizeof value / sizeof value[0], &written) != 0;
  const DWORD error = GetLastError();
  ReleaseActCtx(activation);
  if (!found) {
    std::fwprintf(stderr, L"%ls: its manifest sets no %ls (error %lu)\n", program.c_str(), argv[3],
                  error);
    return 1;
  }
  if (std::wstring(value) != argv[4]) {
    std::fwprintf(stderr, L"%ls: %ls is \"%ls\", not \"%ls\"\n", program.c_str(), argv[3], value,
                  argv[4]);
    return 1;
  }
  std::fwprintf(stdout, L"%ls: %ls is %ls\n", program.c_str(), argv[3], value);
  return 0;
}
