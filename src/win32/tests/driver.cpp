/*
 * Drives the program from outside for tests: starts it as a process of its own, finds its windows
 * by process id and class, sends keyboard and mouse input, and reads back texts, focus,
 * accessibility data and screen pictures. Program owns the process handles and ends a process that
 * still runs when the object is destroyed. Results are awaited by polling through WaitUntil or by
 * fixed pauses in Settle. WaitForWindow has to succeed before a control is looked up, since the
 * lookup searches the window it stored.
 */
#include "win32/tests/driver.h"

// After windows.h:
#include <objbase.h>
#include <oleacc.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace storeconfig::win32::testing {
namespace {

struct Search {
  DWORD pid;
  std::vector<HWND> found;
};

// The process id keeps out other programs' windows, and the visibility test those the program has
// but does not show. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectTop(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->pid && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleWindows(DWORD pid) {
  Search search{pid, {}};
  EnumWindows(&CollectTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 255);
  return name;
}

// The text a window holds now: for another process's control only
// WM_GETTEXT says so (GetWindowText gives the text it was created with).
std::wstring TextOf(HWND window) {
  // WM_GETTEXT counts the terminator in the buffer size but not in its result: "OK" gives a buffer
  // of 3 and a final size of 2.
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                            reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM lparam) {
  auto* box = reinterpret_cast<Box*>(lparam);
  const std::wstring kind = ClassOf(child);
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  if (_wcsicmp(kind.c_str(), L"Button") == 0) {
    box->buttons.push_back(TextOf(child));
  } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
    // An icon control adds no text and counts once it returns an icon handle. The texts of other
    // statics are joined in enumeration order without a separator.
    if ((style & SS_TYPEMASK) == SS_ICON) {
      box->has_icon = box->has_icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    } else if (!TextOf(child).empty()) {
      box->text += TextOf(child);
    }
  }
  return TRUE;
}

// The condition is tested before the clock, so it is tried at least once even with a timeout of
// zero. The steady clock keeps a change of the system time from altering the wait.
template <class Predicate>
bool WaitUntil(DWORD timeout_ms, Predicate&& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(20);
  }
  return true;
}

void Send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT KeyInput(WORD virtual_key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

std::wstring WindowsPath(const std::string& host_path) {
  const int size = static_cast<int>(host_path.size());
  std::wstring path(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, host_path.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, host_path.data(), size, path.data(),
                      static_cast<int>(path.size()));
  return WindowsPath(std::move(path));
}

std::wstring WindowsPath(std::wstring host_path) {
  // A rooted host path goes onto drive Z, where Wine by default maps the host's root: /home/a
  // becomes Z:\home\a. Other paths just have their slashes turned.
  if (!host_path.empty() && host_path.front() == L'/') host_path = L"Z:" + host_path;
  for (wchar_t& c : host_path) {
    if (c == L'/') c = L'\\';
  }
  return host_path;
}

std::wstring Wide(const std::string& ansi) {
  const int size = static_cast<int>(ansi.size());
  std::wstring out(
      static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, out.data(), static_cast<int>(out.size()));
  return out;
}

std::string Narrow(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), size,
                                                               nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

Program::Program(const std::wstring& folder) {
  const std::wstring exe = WindowsPath(STORECONFIG_EXE);
  // Quoted so that a space in the path does not split it. CreateProcessW may write into this
  // buffer, so it has to be a modifiable string.
  std::wstring command_line = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process_)) {
    // A null process handle marks the failed start; the destructor then has nothing to end or
    // close.
    process_ = {};
    return;
  }
  // Focus asks about this thread later. The wait after it gives the program up to ten seconds to
  // become ready for input.
  thread_ = process_.dwThreadId;
  WaitForInputIdle(process_.hProcess, 10000);
}

// Each property is read separately, so one that fails keeps its default while the others are still
// filled. CHILDID_SELF asks about the object itself and not a child element. The name is the
// caller's to free, and is freed after copying.
Accessible ReadAccessible(HWND window, LONG object_id) {
  Accessible read;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(object_id),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object))) ||
      object == nullptr) {
    return read;
  }
  read.found = true;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (SUCCEEDED(object->get_accName(self, &name)) && name != nullptr) {
    read.name.assign(name, SysStringLen(name));
    SysFreeString(name);
  }
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) read.role = value.lVal;
  VariantClear(&value);
  if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) read.state = value.lVal;
  VariantClear(&value);
  object->Release();
  return read;
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// All or nothing: the result is set once every property has been read, so a partly readable link
// gives nullopt. The calling thread must have COM initialised. SLGP_RAWPATH leaves environment
// variables in the target as they are, and FromShortcut expands them.
std::optional<Shortcut> ReadShortcut(const std::wstring& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return std::nullopt;
  }
  std::optional<Shortcut> read;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t target[MAX_PATH] = {};
    wchar_t arguments[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int index = 0;
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
        SUCCEEDED(link->GetArguments(arguments, MAX_PATH)) &&
        SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH)) &&
        SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &index))) {
      read = Shortcut{target, arguments, folder, icon};
    }
    file->Release();
  }
  link->Release();
  return read;
}

std::unique_ptr<Program> Program::FromShortcut(const std::wstring& shortcut) {
  const std::optional<Shortcut> link = ReadShortcut(shortcut);
  if (!link) return nullptr;
  wchar_t target[MAX_PATH] = {};  // as the shell expands it
  if (ExpandEnvironmentStringsW(link->target.c_str(), target, MAX_PATH) == 0) return nullptr;
  std::wstring command_line = L"\"" + std::wstring(target) + L"\" " + link->arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::unique_ptr<Program> program(new Program);
  if (!CreateProcessW(target, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      link->working_dir.empty() ? nullptr : link->working_dir.c_str(), &startup,
                      &program->process_)) {
    return nullptr;
  }
  program->thread_ = program->process_.dwThreadId;
  WaitForInputIdle(program->process_.hProcess, 10000);
  return program;
}

Program::~Program() {
  if (process_.hProcess == nullptr) return;
  // A timeout of zero just asks whether the process still runs. Termination is asynchronous, so
  // the second wait gives it up to five seconds to finish before the handles are closed.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND Program::WaitForWindow(DWORD timeout_ms) {
  WaitUntil(timeout_ms, [&] {
    for (HWND window : VisibleWindows(process_.dwProcessId)) {
      if (ClassOf(window) == L"Tfmain") window_ = window;
    }
    return window_ != nullptr;
  });
  return window_;
}

bool Program::BoxShows(DWORD timeout_ms) {
  return WaitUntil(timeout_ms, [&] {
    for (HWND window : VisibleWindows(process_.dwProcessId)) {
      // This is the class of standard dialogs. The system's message box has it, and so does the
      // program's own box, whose template names no class.
      if (ClassOf(window) == L"#32770") return true;
    }
    return false;
  });
}

Box Program::WaitForBox(DWORD timeout_ms) {
  Box box;
  WaitUntil(timeout_ms, [&] {
    for (HWND window : VisibleWindows(process_.dwProcessId)) {
      if (ClassOf(window) == L"#32770") box.handle = window;
    }
    return box.handle != nullptr;
  });
  if (box.handle == nullptr) return box;
  Settle(100);  // laid out
  box.caption = TextOf(box.handle);
  EnumChildWindows(box.handle, &ReadChild, reinterpret_cast<LPARAM>(&box));
  return box;
}

int Program::WaitForExit(DWORD timeout_ms) {
  // The exit code is read after the process has ended, as before that the system reports
  // STILL_ACTIVE. A wait that runs out gives -1.
  if (WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<int>(code);
}

std::vector<HWND> Program::ShownWindows() const { return VisibleWindows(process_.dwProcessId); }

// A handle whose window no longer exists counts as not visible, so hiding and destroying are both
// noticed. If the process ends or the time runs out without such a sighting, the answer is false.
bool Program::TakesAWindowDownBeforeExit(const std::vector<HWND>& windows, DWORD timeout_ms) const {
  const auto running = [&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; };
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running() && std::chrono::steady_clock::now() < end) {
    for (HWND window : windows) {
      // Seen gone, and the program still running after that look: it took
      // the window down itself, not the end of its process.
      if (!IsWindowVisible(window) && running()) return true;
    }
    Sleep(1);
  }
  return false;
}

HWND Program::Control(form::ControlId id) const {
  // The offset has to match Tfmain::ControlId, which gives the child windows their ids.
  return GetDlgItem(window_, 100 + static_cast<int>(id));
}

std::wstring Program::Text(form::ControlId id) const { return TextOf(Control(id)); }

RECT Program::ClientRect(form::ControlId id) const {
  RECT r;
  GetWindowRect(Control(id), &r);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// GetFocus would report on the calling thread, so the program's thread is asked by its id. If the
// call fails, the zeroed structure yields null.
HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(thread_, &info);
  return info.hwndFocus;
}

bool Program::WaitForText(form::ControlId id, const std::wstring& text, DWORD timeout_ms) const {
  return WaitUntil(timeout_ms, [&] { return Text(id) == text; });
}

bool Program::WaitForFocus(form::ControlId id, DWORD timeout_ms) const {
  return WaitUntil(timeout_ms, [&] { return Focus() == Control(id); });
}

void Type(const std::wstring& text) {
  for (wchar_t c : text) {
    // With KEYEVENTF_UNICODE the scan code field carries a UTF-16 unit and wVk stays zero, so the
    // text does not depend on the keyboard layout. A character made of two units is sent as two
    // strokes.
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wScan = c;
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags |= KEYEVENTF_KEYUP;
    Send({down, up});
    Sleep(5);
  }
  Settle();
}

void Key(WORD virtual_key, bool shift, bool alt) {
  // Modifiers go down first and come up last: Shift+Tab is Shift down, Tab down, Tab up, Shift up.
  // One left down would change the input that follows.
  std::vector<INPUT> inputs;
  if (alt) inputs.push_back(KeyInput(VK_MENU, false));
  if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
  inputs.push_back(KeyInput(virtual_key, false));
  inputs.push_back(KeyInput(virtual_key, true));
  if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
  if (alt) inputs.push_back(KeyInput(VK_MENU, true));
  Send(inputs);
  Settle();
}

void PressEnter() { Key(VK_RETURN); }

void Click(POINT screen) {
  // Absolute positions run from 0 to 65535 across the primary screen, whatever its size. At a
  // width of 1920, x = 960 becomes 960 * 65535 / 1919, cut to 32784.
  const double width = GetSystemMetrics(SM_CXSCREEN) - 1;
  const double height = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = static_cast<LONG>(screen.x * 65535.0 / width);
  move.mi.dy = static_cast<LONG>(screen.y * 65535.0 / height);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  INPUT down = move;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  INPUT up = move;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  Send({move, down, up});
  Settle();
}

void Activate(HWND window) {
  SetForegroundWindow(window);
  Settle();
}

void Settle(DWORD ms) { Sleep(ms); }

void Shot(HWND window, const std::wstring& name) {
  // A folder of the host, as the suite's script names it, read wide: the
  // ANSI form of the variable is in code page 936, not UTF-8.
  std::wstring host(MAX_PATH, L'\0');
  // A buffer that is too small returns the size needed, terminator included; one that fits returns
  // the length without it. A value below the buffer size therefore means success, and another
  // value is the size for the next try. Zero, for a variable that is unset or empty, means no
  // picture is taken.
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableW(L"STORECONFIG_SHOTS", host.data(), static_cast<DWORD>(host.size()));
    if (length == 0) return;
    if (length < host.size()) {
      host.resize(length);
      break;
    }
    host.resize(length);
  }
  const std::wstring folder = WindowsPath(std::move(host));
  Settle(300);  // let it paint
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // What the screen shows there, as a bottom-up 24-bit bitmap.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a row of
  // 16.
  const DWORD row = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  std::vector<char> pixels(row * static_cast<DWORD>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly, as 24-bit colour needs no colour table: 14 + 40
  // gives an offset of 54.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(std::filesystem::path(folder) / (name + L".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

}  // namespace storeconfig::win32::testing
