// A bare Win32 window of the configuration window's size and font, with one
// label: the floor of showing a window under the same system.
#include <windows.h>

#include "form/description.h"
#include "win32/window_font.h"

using namespace storeconfig;

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Closing only ends the message loop. The window is not destroyed here, so it goes with the
  // process.
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int show) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Proc;
  window_class.hInstance = instance;
  // Win32 takes a system colour in place of a brush as its index plus one, so that index 0 is not
  // a null brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"BareWindow";
  RegisterClassExW(&window_class);
  HDC screen = GetDC(nullptr);
  HFONT font = win32::CreateWindowFont(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // The form's size is that of the client area. The frame and caption are added around it, which
  // can make left and top negative, so the width below is right - left.
  RECT outer{0, 0, form::kClientWidth, form::kClientHeight};
  AdjustWindowRectEx(&outer, kStyle, FALSE, WS_EX_DLGMODALFRAME);
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, L"BareWindow", L"bare", kStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                nullptr, nullptr, instance, nullptr);
  HWND label = CreateWindowExW(0, L"STATIC", L"单位名称", WS_CHILD | WS_VISIBLE, 9, 16, 52, 13,
                               window, nullptr, instance, nullptr);
  // The label does not own the font, so it is kept until the loop has ended.
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  // Zero is WM_QUIT and -1 an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
