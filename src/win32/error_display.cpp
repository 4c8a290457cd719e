/*
 * Shows text in two kinds of modal box: the system's message box for failures, and a dialog that
 * lays itself out for plain messages. Both are opened under an ApplicationModal, so the thread's
 * other windows take no input until the box closes. The dialog starts from an empty template;
 * WM_INITDIALOG hands the BoxContent to LayOut, which measures the text, creates the two controls
 * and sizes the box around them. ReportFatalError turns a caught failure into the error box and an
 * exit code.
 */
#include "win32/error_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "form/messages.h"
#include "win32/wide.h"
#include "win32/window_font.h"

namespace storeconfig::win32 {
namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kTextId = 100;

// While it lives, every enabled window of this thread is disabled, and the
// window that was active before is active again afterwards.
class ApplicationModal {
 public:
  // The windows are collected when this is constructed, so it has to happen before the box exists;
  // otherwise the box would be disabled along with the rest.
  ApplicationModal() : active_(GetActiveWindow()) {
    EnumThreadWindows(GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(&disabled_));
  }
  ApplicationModal(const ApplicationModal&) = delete;
  ApplicationModal& operator=(const ApplicationModal&) = delete;
  // Enabling comes before activating, as a disabled window takes no input. Windows that were
  // disabled beforehand are not in the list and stay disabled, so one box can open over another.
  ~ApplicationModal() {
    for (HWND window : disabled_) EnableWindow(window, TRUE);
    if (active_ != nullptr && IsWindowVisible(active_)) SetActiveWindow(active_);
  }

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM list) {
    if (IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    }
    return TRUE;
  }

  HWND active_;
  std::vector<HWND> disabled_;
};

struct BoxContent {
  std::wstring title;
  std::wstring text;
  HFONT font;
};

// DT_CALCRECT draws nothing and returns the needed size in the rectangle. DT_NOPREFIX matches the
// label's SS_NOPREFIX, so an ampersand is measured as it is shown.
SIZE TextSize(HWND window, HFONT font, const std::wstring& text, int max_width, UINT flags) {
  HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font);
  RECT area{0, 0, max_width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
            flags | DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {area.right - area.left, area.bottom - area.top};
}

void LayOut(HWND box, const BoxContent& content) {
  SetWindowTextW(box, content.title.c_str());
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  // The margins and the button grow with the font, as the window's do.
  HDC screen = GetDC(nullptr);
  const double scale = LayoutScale(content.font, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  const int margin = Scaled(kMargin, scale);
  const int button_width = Scaled(kButtonWidth, scale);
  const int button_height = Scaled(kButtonHeight, scale);
  const SIZE text = TextSize(box, content.font, content.text, screen_width / 2, DT_WORDBREAK);

  // Wide enough for the caption and the close box.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT caption_font = CreateFontIndirectW(&metrics.lfCaptionFont);
  const SIZE caption = TextSize(box, caption_font, content.title, screen_width, DT_SINGLELINE);
  DeleteObject(caption_font);
  // Two margins come off here because the width below adds them again; what remains is the title
  // plus room for three caption buttons.
  const int caption_needs = caption.cx + 3 * GetSystemMetrics(SM_CXSIZE) - 2 * margin;

  // The widest item sets the width. With margin 12, a button of 75 by 25 and a text of 200 by 30
  // as the widest, the client area is 224 by 91 and the button sits at 74, 54.
  const int inner = std::max({static_cast<int>(text.cx), button_width, caption_needs});
  const int width = inner + 2 * margin;
  const int height = margin + text.cy + margin + button_height + margin;

  HWND label = CreateWindowExW(0, L"STATIC", content.text.c_str(),
                               WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin, margin, inner,
                               text.cy, box, reinterpret_cast<HMENU>(kTextId), nullptr, nullptr);
  HWND ok =
      CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      (width - button_width) / 2, margin + text.cy + margin, button_width,
                      button_height, box, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  for (HWND control : {label, ok}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(content.font), FALSE);
  }

  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  const int outer_width = outer.right - outer.left;
  const int outer_height = outer.bottom - outer.top;
  SetWindowPos(box, nullptr, std::max(0, (screen_width - outer_width) / 2),
               std::max(0, (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2), outer_width,
               outer_height, SWP_NOZORDER);
  SetFocus(ok);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      LayOut(box, *reinterpret_cast<const BoxContent*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // Enter presses the default button, which carries IDOK, while the dialog manager reports Esc
      // and the close box as IDCANCEL.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(box, LOWORD(wparam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// An empty dialog template: the box lays itself out in pixels.
std::vector<WORD> EmptyTemplate() {
  // The header takes 18 bytes, or 9 words; the 3 words behind it stand for menu, class and title,
  // which makes 12. The item count stays zero, so the system creates no controls.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
  header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  return words;  // no menu, the standard class, an empty title
}

}  // namespace

void ShowErrorBox(std::u16string_view title, std::u16string_view message) {
  const std::wstring text = ToWide(form::ErrorBoxText(message));
  const std::wstring caption = ToWide(title);
  ApplicationModal modal;
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void ShowMessageBox(std::u16string_view title, std::u16string_view text, HFONT font) {
  // The dialog receives a pointer to this local, which holds because DialogBoxIndirectParamW does
  // not return until the box has closed. The font is used but not deleted here.
  const BoxContent content{ToWide(title), ToWide(text), font};
  const std::vector<WORD> empty = EmptyTemplate();
  HWND owner = GetActiveWindow();
  ApplicationModal modal;
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                          reinterpret_cast<const DLGTEMPLATE*>(empty.data()), owner, &BoxProc,
                          reinterpret_cast<LPARAM>(&content));
}

int ReportFatalError(std::u16string_view title, const std::exception_ptr& failure) {
  ShowErrorBox(title, form::OperatorMessage(failure));
  return 1;
}

}  // namespace storeconfig::win32
