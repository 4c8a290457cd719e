/*
 * Runs the program's message loop around a hidden-size owner window that stands for the program in
 * the taskbar. Requests that reach this window, such as activation and Close, are passed to the
 * main form, which decides on them. The window procedure is static and finds the main form through
 * the global `application`, set as the last step of construction and cleared as the last of
 * destruction, so it must cope with null. Run lasts until WM_QUIT, which Terminate and the end of
 * a session post.
 */
#include "win32/application.h"

#include <exception>
#include <stdexcept>

#include "form/messages.h"
#include "platform/errors.h"
#include "win32/error_display.h"
#include "win32/wide.h"

namespace storeconfig::win32 {

Application* application = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"StoreconfigApplication";

// The executable's file name as the system reports it.
std::wstring ModuleFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A result equal to the buffer's size means the name was cut, so the buffer doubles from 260
    // to 520 and so on until there is room to spare. A failed call returns 0 and ends the loop
    // with an empty name.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

std::u16string ProgramTitle() { return form::ApplicationTitle(FromWide(ModuleFileName()), u'\\'); }

Application::Application() : title_(ProgramTitle()) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  icon_ = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = icon_;
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
  window_class.lpszClassName = kClassName;
  if (RegisterClassExW(&window_class) == 0) {
    throw storeconfig::Failure(std::string(form::kWindowFailure));
  }
  // A window of no size that carries the taskbar entry, labelled with the
  // title; the forms it owns have none of their own.
  const std::wstring title = ToWide(title_);
  handle_ = CreateWindowExW(0, kClassName, title.c_str(), WS_POPUP | WS_SYSMENU,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, instance, nullptr);
  if (handle_ == nullptr) throw storeconfig::Failure(std::string(form::kWindowFailure));
  // Set only once the window exists: messages sent during its creation find null and no main form,
  // and a constructor that throws leaves no dangling pointer.
  application = this;
}

Application::~Application() {
  // Forms go first, while the owner window and `application` still stand; destroying an owner also
  // destroys the windows it owns.
  forms_.clear();
  if (handle_ != nullptr) DestroyWindow(handle_);
  application = nullptr;
}

void Application::Initialize() {}

int Application::Run() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  // wShowWindow counts only when the flag is set, as for a shortcut that starts the program
  // minimised.
  const int show =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
  // Shown without activation, which is left to the main form.
  ShowWindow(handle_, SW_SHOWNA);
  if (main_form_ != nullptr) main_form_->Show(show);
  MSG message;
  // Above zero, because GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    bool handled = false;
    RunHandler(message.hwnd, [&] {
      // Forms are asked in the order of adoption, and none after the first that takes the message.
      for (const auto& form : forms_) handled = handled || form->PreTranslate(message);
    });
    if (handled) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

void Application::Terminate() { PostQuitMessage(0); }

// Must be called while an exception is being handled, as the text comes from
// std::current_exception.
void Application::HandleException(const void* /*sender*/) {
  ShowErrorBox(title_, form::OperatorMessage(std::current_exception()));
}

void Application::ShowMessage(std::u16string_view text) {
  // WM_GETFONT gives null for a window without a font of its own; the stock font then serves, as
  // it does before there is a main form.
  HFONT font = main_form_ != nullptr
                   ? reinterpret_cast<HFONT>(SendMessageW(main_form_->Handle(), WM_GETFONT, 0, 0))
                   : nullptr;
  ShowMessageBox(title_, text,
                 font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}

void Application::Adopt(Form* form) { forms_.emplace_back(form); }

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Form* main = application != nullptr ? application->main_form_ : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // The taskbar entry brings the main window forward.
      if (LOWORD(wparam) != WA_INACTIVE && main != nullptr && IsWindowVisible(main->Handle()) &&
          IsWindowEnabled(main->Handle())) {
        SetActiveWindow(main->Handle());
      }
      return 0;
    case WM_SYSCOMMAND:
      // The taskbar entry's Close is the main window's close request.
      if ((wparam & 0xFFF0) == SC_CLOSE && main != nullptr) {
        PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Returning 0 keeps DefWindowProcW from destroying this window before the main form has
      // agreed to close.
      if (main != nullptr) PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // wParam is zero when the session's end was called off, and the program then runs on.
      if (wparam != 0) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace storeconfig::win32
