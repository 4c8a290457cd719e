/*
 * Builds a window of fixed size from the table form::kControls and translates Windows messages
 * into calls on the form logic. The constructor creates everything hidden; Show then centres the
 * window and sets the first focus. PreTranslate gets a keystroke before the control does and can
 * turn it into a focus move or a button click. A click arrives as WM_COMMAND in Dispatch, which
 * runs the handler under RunHandler so that a failure ends in the error display. The focus and
 * text methods share controls_, indexed by control id, and last_focus_ brings the focus back after
 * the window was inactive.
 */
#include "win32/cmain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "form/messages.h"
#include "platform/errors.h"
#include "win32/accessible_window.h"
#include "win32/wide.h"
#include "win32/window_font.h"

using namespace storeconfig;

Tfmain* fmain = nullptr;

namespace {

// The test driver finds the main window by this class name, so a change here has to be made there
// too.
constexpr wchar_t kClassName[] = L"Tfmain";
constexpr wchar_t kBevelClassName[] = L"TBevel";

// What the system menu would offer besides Move and Close: the fixed
// window neither offers nor obeys them.
constexpr std::array<UINT, 4> kRefusedSystemCommands = {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE,
                                                        SC_RESTORE};

// Registers a window class; one already registered (a second window of
// the program) is as good.
void Register(const WNDCLASSEXW& window_class) {
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw storeconfig::Failure(std::string(form::kWindowFailure));
  }
}

// A lowered box; two pixels high it shows as an etched line: its top row
// in the button-shadow colour, its bottom row in the button-highlight colour.
LRESULT CALLBACK BevelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT r;
    GetClientRect(window, &r);
    const auto fill = [dc](LONG left, LONG top, LONG right, LONG bottom, int colour) {
      const RECT part{left, top, right, bottom};
      FillRect(dc, &part, GetSysColorBrush(colour));
    };
    // The fills overlap at the corners and the later one wins. With bottom and right drawn last, a
    // box two pixels high gets a lower row in the highlight colour over its full width.
    fill(r.left, r.top, r.right, r.top + 1, COLOR_BTNSHADOW);           // top
    fill(r.left, r.top, r.left + 1, r.bottom, COLOR_BTNSHADOW);         // left
    fill(r.left, r.bottom - 1, r.right, r.bottom, COLOR_BTNHIGHLIGHT);  // bottom
    fill(r.right - 1, r.top, r.right, r.bottom, COLOR_BTNHIGHLIGHT);    // right
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

SIZE TextExtent(HFONT font, std::u16string_view text) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{0, 0};
  const std::wstring wide = win32::ToWide(text);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

TEXTMETRICW Metrics(HFONT font) {
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics;
}

}  // namespace

// The steps build on each other: classes before windows, font before scale, scale before sizes.
// Messages already arrive while CreateWindowExW runs, so a message handler can then use just the
// members set up to that point.
Tfmain::Tfmain(HWND owner) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  Register(window_class);
  window_class.lpfnWndProc = &BevelProc;
  window_class.lpszClassName = kBevelClassName;
  Register(window_class);

  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  font_ = win32::CreateWindowFont(dpi);
  // On a screen of another resolution the layout grows with the font.
  const double factor = win32::LayoutScale(font_, dpi);

  // WS_VISIBLE is left out so that nothing appears at the provisional position 0,0 before Show has
  // centred the window.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT outer{0, 0, win32::Scaled(form::kClientWidth, factor),
             win32::Scaled(form::kClientHeight, factor)};
  // The description gives the client area; this call moves the edges outwards to take in the
  // frame. Left and top turn negative, so the size is a difference: with 3 pixels of border, a
  // client width of 400 runs from -3 to 403 and makes 406.
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const std::wstring caption = win32::ToWide(form::kCaption);
  window_ =
      CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, 0, 0, outer.right - outer.left,
                      outer.bottom - outer.top, owner, nullptr, instance, this);
  if (window_ == nullptr) throw storeconfig::Failure(std::string(form::kWindowFailure));

  // The system menu offers Move and Close only.
  HMENU system_menu = GetSystemMenu(window_, FALSE);
  for (UINT command : kRefusedSystemCommands) DeleteMenu(system_menu, command, MF_BYCOMMAND);

  const int field_height = static_cast<int>(Metrics(font_).tmHeight) + 8;
  for (const form::Control& control : form::kControls) {
    const form::Rect& r = control.rect;
    // Both edges are scaled and then subtracted, so rounding opens no gap between controls that
    // share an edge. At factor 1.25 a control at 8 and 20 wide gets left 10, right edge 35 and
    // width 25.
    int left = win32::Scaled(r.left, factor);
    int top = win32::Scaled(r.top, factor);
    int width = win32::Scaled(r.left + r.width, factor) - left;
    int height = win32::Scaled(r.top + r.height, factor) - top;
    const wchar_t* window_class_name = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex_style = 0;
    switch (control.kind) {
      case form::Kind::kLabel: {
        style |= SS_LEFT | SS_NOPREFIX;
        // Sized to its text; the left edge stays.
        const SIZE text = TextExtent(font_, control.caption);
        width = static_cast<int>(text.cx);
        height = static_cast<int>(text.cy);
        break;
      }
      case form::Kind::kLine:
        window_class_name = kBevelClassName;
        break;
      case form::Kind::kField:
        window_class_name = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        if (form::IsMasked(control)) style |= ES_PASSWORD;
        ex_style = WS_EX_CLIENTEDGE;
        height = field_height;
        break;
      case form::Kind::kButton:
        window_class_name = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    }
    const std::wstring text = win32::ToWide(control.caption);
    HWND child = CreateWindowExW(
        ex_style, window_class_name, text.c_str(), style, left, top, width, height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control.id))), instance, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.kind == form::Kind::kField) {
      SendMessageW(child, EM_SETLIMITTEXT, 0, 0);  // no length limit
      if (form::IsMasked(control)) SendMessageW(child, EM_SETPASSWORDCHAR, form::kMaskCharacter, 0);
    }
    controls_[control.id] = child;
  }
  // Each label just before its field in z-order: a screen reader names an
  // edit control by the static text in front of it. The focus keeps the
  // description's tab order, which does not follow z-order.
  for (const form::Control& control : form::kControls) {
    // Both windows must exist by now, hence a second pass. SetWindowPos puts its first window
    // right behind its second, so the field is the one that moves.
    if (control.label_of == form::kNoControl) continue;
    SetWindowPos(controls_[control.label_of], controls_[control.id], 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  Label1 = controls_[form::Label1];
  Label2 = controls_[form::Label2];
  Bevel1 = controls_[form::Bevel1];
  Edit_ipdz1 = controls_[form::Edit_ipdz1];
  Edit_sjk1 = controls_[form::Edit_sjk1];
  Edit_yhm1 = controls_[form::Edit_yhm1];
  Edit_yzm1 = controls_[form::Edit_yzm1];
  Edit_dwmc = controls_[form::Edit_dwmc];
  Edit_mdmc = controls_[form::Edit_mdmc];
  Edit_ipdz = controls_[form::Edit_ipdz];
  Edit_sjk = controls_[form::Edit_sjk];
  Edit_yhm = controls_[form::Edit_yhm];
  Edit_yzm = controls_[form::Edit_yzm];
  BitBtn1 = controls_[form::BitBtn1];
  BitBtn2 = controls_[form::BitBtn2];
}

// The order matters: destroying the window takes its child controls with it, and they use font_
// without owning it. The normal end through std::exit in wWinMain does not destroy local objects
// and so skips this.
Tfmain::~Tfmain() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

void Tfmain::FormCreate(const void* /*sender*/) { form::FillFields(*this); }

// Posted, not sent, so this handler has returned before Dispatch sees the request. From there it
// takes the same path as the close box.
void Tfmain::BitBtn2Click(const void* /*sender*/) { PostMessageW(window_, WM_CLOSE, 0, 0); }

void Tfmain::BitBtn1Click(const void* /*sender*/) { form::SaveFields(*this); }

// The buffer has one place more for the terminator, which the returned count leaves out: "abc"
// needs 4 and ends at 3, and an empty field ends at 0. The second resize also drops any excess in
// the length estimate.
std::u16string Tfmain::FieldText(form::ControlId field) const {
  const HWND control = controls_[field];
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return win32::FromWide(text);
}

void Tfmain::SetFieldText(form::ControlId field, std::u16string_view text) {
  SetWindowTextW(controls_[field], win32::ToWide(text).c_str());
}

void Tfmain::ShowMessage(std::u16string_view text) { win32::application->ShowMessage(text); }

// Placement happens on the first call alone, so a later one leaves the window where it was moved.
// A window 600 wide on a screen of 1920 goes to 660; one larger than the screen starts at 0, which
// keeps its left end visible.
void Tfmain::Show(int show_command) {
  if (!placed_) {
    placed_ = true;
    // Centred on the primary screen, frame included.
    RECT outer;
    GetWindowRect(window_, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(window_, nullptr, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2),
                 std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
  if (last_focus_ == nullptr) Focus(Edit_dwmc, true);
}

// last_focus_ is recorded here because WM_ACTIVATE and WM_SETFOCUS give the focus back to it.
// Buttons have no text to select and are passed over.
void Tfmain::Focus(HWND control, bool select_all) {
  SetFocus(control);
  last_focus_ = control;
  if (!select_all) return;
  // A field's whole text, as a dialog selects it on Tab.
  for (const form::Control& c : form::kControls) {
    if (c.kind == form::Kind::kField && controls_[c.id] == control) {
      SendMessageW(control, EM_SETSEL, 0, -1);
    }
  }
}

// Steps through the tab order as a ring. Adding the size before subtracting 1 keeps the unsigned
// index from wrapping below zero: with three entries, back from 0 is (0 + 3 - 1) % 3 = 2. A
// control that is not in the order counts as the first.
void Tfmain::MoveFocus(HWND from, bool forward) {
  const auto order = form::TabOrder();
  std::size_t at = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (controls_[order[i]] == from) at = i;
  }
  const std::size_t next =
      forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  Focus(controls_[order[next]], true);
}

// Replaces the dialog manager's key handling for the direct children of this window. True means
// the key is used up; false leaves it to the control, as with arrows in a field, which move the
// caret.
bool Tfmain::PreTranslate(MSG& message) {
  if (message.message != WM_KEYDOWN || GetParent(message.hwnd) != window_) return false;
  const bool on_button = message.hwnd == BitBtn1 || message.hwnd == BitBtn2;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control_key = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (message.wParam) {
    case VK_TAB:
      if (control_key) return false;
      MoveFocus(message.hwnd, !shift);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      if (!on_button) return false;
      MoveFocus(message.hwnd, true);
      return true;
    case VK_LEFT:
    case VK_UP:
      if (!on_button) return false;
      MoveFocus(message.hwnd, false);
      return true;
    // BM_CLICK makes the button notify its parent as a mouse click does, so the handler runs
    // through Dispatch and has finished when the send returns.
    case VK_RETURN:
      // Enter clicks the focused button; in a field it does nothing, as
      // there is no default button.
      if (on_button) SendMessageW(message.hwnd, BM_CLICK, 0, 0);
      return true;
    case VK_ESCAPE:
      return true;  // there is no cancel button
    default:
      return false;
  }
}

// Links the window to its object: WM_NCCREATE carries the pointer given to CreateWindowExW, which
// is kept in the window's user data. window_ is set here because Dispatch needs it before
// CreateWindowExW returns. A message that comes before WM_NCCREATE finds no object and gets the
// default handling.
LRESULT CALLBACK Tfmain::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Tfmain*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Tfmain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->Dispatch(message, wparam, lparam);
}

LRESULT Tfmain::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // The high word tells a click from an edit control's notifications, and the handle tells
      // which button it was. RunHandler catches what the handler throws, since an exception must
      // not pass through the system code that called the window procedure.
      if (HIWORD(wparam) == BN_CLICKED) {
        if (reinterpret_cast<HWND>(lparam) == BitBtn1) {
          win32::RunHandler(BitBtn1, [this] { BitBtn1Click(BitBtn1); });
        } else if (reinterpret_cast<HWND>(lparam) == BitBtn2) {
          win32::RunHandler(BitBtn2, [this] { BitBtn2Click(BitBtn2); });
        }
      }
      return 0;  // IDOK and IDCANCEL of a dialog manager do nothing
    // Saves the focused child on leaving and restores it on return. The default handling is
    // skipped because it would put the focus on the window itself, where no control would receive
    // the keys.
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && GetParent(focus) == window_) last_focus_ = focus;
      } else if (last_focus_ != nullptr) {
        SetFocus(last_focus_);
      }
      return 0;
    case WM_SETFOCUS:
      if (last_focus_ != nullptr) SetFocus(last_focus_);
      return 0;
    // The system uses the low four bits of the command itself, so they are masked off: 0xF002,
    // sizing by an edge, becomes 0xF000, SC_SIZE.
    case WM_SYSCOMMAND:
      // The system menu holds Move and Close only; nothing else of it acts.
      if (std::find(kRefusedSystemCommands.begin(), kRefusedSystemCommands.end(),
                    static_cast<UINT>(wparam & 0xFFF0)) != kRefusedSystemCommands.end()) {
        return 0;
      }
      break;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_GETOBJECT:
      if (const LRESULT answer = win32::AnswerGetObject(window_, wparam, lparam); answer > 0) {
        return answer;
      }
      break;
    case WM_CLOSE:
      // The close request asks nothing: the program ends, and its windows
      // go with it (see wWinMain).
      win32::application->Terminate();
      // Returning here keeps DefWindowProcW from destroying the window, which is its answer to
      // WM_CLOSE.
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // A log-off or shut-down ends the program, as the close request does.
      if (wparam != 0) win32::application->Terminate();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}
