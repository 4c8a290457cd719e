// The application object on Win32: the title and icon, the main window,
// the message loop, and the error display around everything the
// program's own code runs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/form_creation.h"

namespace storeconfig::win32 {

// What the application needs of a window it owns.
class Form {
 public:
  virtual ~Form() = default;
  virtual HWND Handle() const = 0;
  // Handles a keystroke meant for one of its controls before the control
  // sees it; true when it did.
  virtual bool PreTranslate(MSG& message) = 0;
  // Shows the window for the first time (placed, focus set).
  virtual void Show(int show_command) = 0;
};

// This program's application title: its file name, shortened by the
// title rule.
std::u16string ProgramTitle();

class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Runs the registered initialisation hook; none is registered.
  void Initialize();

  // Creates a window of class F, stores it in `reference` before it is
  // built, then runs its creation handler FormCreate under the error
  // display. The first window so created is the main window.
  template <class F>
  void CreateForm(F*& reference);

  // Shows the main window and runs the message loop until Terminate.
  // Returns the exit code, the windows still shown: the program ends with
  // them (see wWinMain).
  int Run();

  // Ends the message loop. Closing the main window calls it.
  void Terminate();

  // The error display: shows the failure being handled in the error box.
  // Call it from inside a catch block.
  void HandleException(const void* sender);

  // Shows the plain message box and returns once the operator closed it.
  void ShowMessage(std::u16string_view text);

  const std::u16string& Title() const { return title_; }
  HICON Icon() const { return icon_; }
  // The hidden window that carries the program's taskbar entry and owns
  // the forms.
  HWND Handle() const { return handle_; }
  Form* MainForm() const { return main_form_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Adopt(Form* form);

  std::u16string title_;
  HICON icon_ = nullptr;
  HWND handle_ = nullptr;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* main_form_ = nullptr;
};

// The one application object, while it exists.
extern Application* application;

// Runs one of a window's handlers; a failure that leaves it goes to the
// error display, and the program goes on.
template <class Handler>
void RunHandler(const void* sender, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    application->HandleException(sender);
  }
}

template <class F>
void Application::CreateForm(F*& reference) {
  F* created_form = form::CreateForm(
      reference, [this](Form* created) { Adopt(created); },
      [](const void* sender, auto&& handler) { RunHandler(sender, handler); }, handle_);
  if (main_form_ == nullptr) main_form_ = created_form;
}

}  // namespace storeconfig::win32
