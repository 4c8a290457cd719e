// Drives storeconfig.exe as an operator would: starts it, types and
// presses keys through SendInput, and reads back what it shows through
// Win32 queries.
#pragma once

#include <oleacc.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/description.h"

namespace storeconfig::win32::testing {

// A message box or dialog of the program, as it shows.
struct Box {
  HWND handle = nullptr;
  std::wstring caption;
  std::wstring text;
  std::vector<std::wstring> buttons;
  bool has_icon = false;
};

// What a screen reader learns of a window through Active Accessibility
// (oleacc): the object `object_id` of `window` (OBJID_CLIENT for a
// control, or for the window's client area), itself (CHILDID_SELF).
struct Accessible {
  bool found = false;
  std::wstring name;
  long role = 0;
  long state = 0;
};
// COM must be initialised.
Accessible ReadAccessible(HWND window, LONG object_id = OBJID_CLIENT);

// Whether the suite runs under Wine rather than on a Windows.
bool UnderWine();

// A shortcut (.lnk file) as the shell reads it.
struct Shortcut {
  std::wstring target;
  std::wstring arguments;
  std::wstring working_dir;
  std::wstring icon;
};
// Reads `path` (COM must be initialised); std::nullopt when it cannot.
std::optional<Shortcut> ReadShortcut(const std::wstring& path);

// storeconfig.exe, started in `folder`, until it ends.
class Program {
 public:
  explicit Program(const std::wstring& folder);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();  // ends it if it still runs
  // The program as the shell starts it from `shortcut`: its target, in its
  // working folder; nullptr when it cannot be read or started.
  static std::unique_ptr<Program> FromShortcut(const std::wstring& shortcut);

  // The window "系统配置" once shown (nullptr after `timeout_ms`).
  HWND WaitForWindow(DWORD timeout_ms = 20000);
  // The first box of the program that shows within `timeout_ms`.
  Box WaitForBox(DWORD timeout_ms = 10000);
  // Whether a box shows within `timeout_ms`.
  bool BoxShows(DWORD timeout_ms);
  // The exit code once it ended, or -1 after `timeout_ms`.
  int WaitForExit(DWORD timeout_ms = 10000);
  // Its top-level windows that show now.
  std::vector<HWND> ShownWindows() const;
  // Watches `windows` until the program ends (at most `timeout_ms`):
  // whether one of them went (hidden or destroyed) while it still ran.
  bool TakesAWindowDownBeforeExit(const std::vector<HWND>& windows, DWORD timeout_ms = 10000) const;

  HWND Window() const { return window_; }
  HWND Control(form::ControlId id) const;
  std::wstring Text(form::ControlId id) const;
  // A control's rectangle in the window's client area.
  RECT ClientRect(form::ControlId id) const;
  HWND Focus() const;
  // Waits until `id` holds `text`.
  bool WaitForText(form::ControlId id, const std::wstring& text, DWORD timeout_ms = 3000) const;
  // Waits until `id` has the focus.
  bool WaitForFocus(form::ControlId id, DWORD timeout_ms = 3000) const;
  DWORD ThreadId() const { return thread_; }

 private:
  Program() = default;

  PROCESS_INFORMATION process_{};
  DWORD thread_ = 0;
  HWND window_ = nullptr;
};

// Input as from the keyboard, to the window that has it.
void Type(const std::wstring& text);
void Key(WORD virtual_key, bool shift = false, bool alt = false);
// Closes a box by the keyboard: Enter on its button.
void PressEnter();
// A left click at a point of the screen.
void Click(POINT screen);
// Makes `window` the foreground window, as a click on it would.
void Activate(HWND window);
// Lets the program handle what it has been sent.
void Settle(DWORD ms = 150);
// Keeps what the screen shows of `window` as `name`.bmp in the folder that
// STORECONFIG_SHOTS names (nothing where it is not set).
void Shot(HWND window, const std::wstring& name);

// A path of the host in the Windows form (Wine maps / to Z:): from UTF-8,
// as the build names its files, or from wide characters, as the
// environment hands a variable over.
std::wstring WindowsPath(const std::string& host_path);
std::wstring WindowsPath(std::wstring host_path);

// Text in the ANSI code page (code page 936 here: what a client's *A calls
// take) to wide characters and back. A path is kept wide: its name may
// hold characters that UTF-8 carries but the code page does not.
std::wstring Wide(const std::string& ansi);
std::string Narrow(const std::wstring& wide);

}  // namespace storeconfig::win32::testing
