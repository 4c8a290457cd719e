#include <windows.h>
// commctrl.h needs windows.h first
#include <commctrl.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "win32/application.h"
#include "win32/cmain.h"
#include "win32/error_display.h"

using namespace storeconfig;

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  std::optional<win32::Application> application;
  try {
    application.emplace();
  } catch (...) {
    // No window of its own: the system's box says why, exit code 1.
    return win32::ReportFatalError(win32::ProgramTitle(), std::current_exception());
  }
  int code = 0;
  try {
    application->Initialize();
    application->CreateForm(fmain);
    code = application->Run();
  } catch (...) {
    return win32::ReportFatalError(application->Title(), std::current_exception());
  }
  // The process ends with its windows shown, and the system takes them away
  // with it at once. Hiding or destroying a shown window first would wait
  // for the window manager to withdraw it; under Wine with none running,
  // two seconds a window.
  std::exit(code);
}
