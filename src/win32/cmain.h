// The configuration window "系统配置" on Win32, built from the window's
// description with CreateWindowExW, in pixels.
#pragma once

#include <windows.h>

#include <array>

#include "form/description.h"
#include "form/form_logic.h"
#include "win32/application.h"

class Tfmain : public storeconfig::win32::Form, public storeconfig::form::FormView {
 public:
  explicit Tfmain(HWND owner);
  Tfmain(const Tfmain&) = delete;
  Tfmain& operator=(const Tfmain&) = delete;
  ~Tfmain() override;

  HWND Label1;
  HWND Label2;
  HWND Edit_dwmc;
  HWND Edit_mdmc;
  HWND Bevel1;
  HWND Edit_ipdz1;
  HWND Edit_ipdz;
  HWND Edit_sjk;
  HWND Edit_sjk1;
  HWND Edit_yhm1;
  HWND Edit_yhm;
  HWND Edit_yzm1;
  HWND Edit_yzm;
  HWND BitBtn1;
  HWND BitBtn2;

  // Fills the fields from config.ini.
  void FormCreate(const void* sender);
  // "关闭": the close request.
  void BitBtn2Click(const void* sender);
  // "保存": writes the six fields to config.ini and confirms.
  void BitBtn1Click(const void* sender);

  // The window as the handlers' logic sees it.
  std::u16string FieldText(storeconfig::form::ControlId field) const override;
  void SetFieldText(storeconfig::form::ControlId field, std::u16string_view text) override;
  void ShowMessage(std::u16string_view text) override;

  // The window as the application sees it.
  HWND Handle() const override { return window_; }
  bool PreTranslate(MSG& message) override;
  void Show(int show_command) override;

  // The control's id as a child window.
  static int ControlId(storeconfig::form::ControlId control) {
    return 100 + static_cast<int>(control);
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void Focus(HWND control, bool select_all);
  void MoveFocus(HWND from, bool forward);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::array<HWND, storeconfig::form::kControlCount> controls_{};
  HWND last_focus_ = nullptr;
  bool placed_ = false;
};

// The one configuration window.
extern Tfmain* fmain;
