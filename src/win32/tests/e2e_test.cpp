// storeconfig.exe end to end under Wine, in an X server of its own: the
// real program driven through SendInput and read back through Win32.
#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/description.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/scrambler.h"
#include "settings/settings_file.h"
#include "test_support/test_support.h"
#include "test_support/window_layout.h"
#include "win32/tests/driver.h"
#include "win32/window_font.h"

using namespace storeconfig;

namespace {

using win32::testing::Activate;
using win32::testing::Box;
using win32::testing::Key;
using win32::testing::Narrow;
using win32::testing::PressEnter;
using win32::testing::Program;
using win32::testing::Shot;
using win32::testing::Type;
using win32::testing::UnderWine;

constexpr wchar_t kTitle[] = L"storeconfig";

// A value of config.ini as the client reads it: through the ANSI calls,
// the file's path in code page 936 too.
std::string Profile(const std::filesystem::path& file, const char* section, const char* key) {
  char value[2048] = {};
  GetPrivateProfileStringA(section, key, "<none>", value, sizeof value,
                           Narrow(file.wstring()).c_str());
  return value;
}

// The store's folder, named as a store's is: C:\门店 7 in the suite's own
// Wine prefix (whose runs take turns); on a Windows, beside the scratch
// folders, so that no folder of that name is touched.
std::filesystem::path StoreFolder() {
  if (UnderWine()) return L"C:\\门店 7";
  return std::filesystem::temp_directory_path() /
         (L"门店 7." + std::to_wstring(GetCurrentProcessId()));
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "the ANSI code page must be 936: run under a zh_CN locale";
  }

  std::filesystem::path Config() const { return dir_.folder() / "config.ini"; }
  std::wstring Folder() const { return dir_.folder().wstring(); }

  void WriteConfig(const test_support::Values& plain) {
    test_support::WriteBytes(Config(), test_support::ConfigWithPlainValues(plain));
  }

  // Starts the program and takes it to its open window: dismisses the
  // first error box when `expect_box`, whose text it returns (and keeps its
  // picture as `shot`, where given).
  std::wstring Open(Program& program, bool expect_box, const wchar_t* shot = nullptr) {
    std::wstring text;
    if (expect_box) {
      const Box box = program.WaitForBox();
      EXPECT_NE(box.handle, nullptr) << "no error box";
      text = box.text;
      if (shot != nullptr) Shot(box.handle, shot);
      Activate(box.handle);
      PressEnter();
    }
    EXPECT_NE(program.WaitForWindow(), nullptr) << "no window";
    Activate(program.Window());
    EXPECT_TRUE(program.WaitForFocus(form::Edit_dwmc));
    return text;
  }

  // From the first field, Shift+Tab and Left to "保存", pressed with Space:
  // the box that follows, its picture kept as `shot`, where given.
  Box SaveByKeyboard(Program& program, const wchar_t* shot = nullptr) {
    Key(VK_TAB, true);  // Shift+Tab: to "关闭"
    Key(VK_LEFT);       // to "保存"
    EXPECT_TRUE(program.WaitForFocus(form::BitBtn1));
    Key(VK_SPACE);
    const Box box = program.WaitForBox();
    if (shot != nullptr) Shot(box.handle, shot);
    return box;
  }

  test_support::TempDir dir_{StoreFolder()};
  test_support::CurrentDir cwd_{dir_.folder()};  // where the suite's own loads look
};

const test_support::Values& kStore = test_support::kSampleSettings;

TEST_F(Win32Window, FirstStartWithoutConfigIni) {
  Program program(Folder());
  const Box box = program.WaitForBox();
  ASSERT_NE(box.handle, nullptr);
  Shot(box.handle, L"01-error-box-first-start");
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, L"'$' is not a valid integer value.");
  EXPECT_TRUE(box.has_icon);
  EXPECT_EQ(box.buttons.size(), 1u);
  Activate(box.handle);
  PressEnter();
  ASSERT_NE(program.WaitForWindow(), nullptr);
  Activate(program.Window());
  EXPECT_TRUE(program.WaitForFocus(form::Edit_dwmc));
  Shot(program.Window(), L"02-window-empty");
  for (const form::Control& c : form::kControls) {
    if (c.kind == form::Kind::kField) {
      EXPECT_EQ(program.Text(c.id), L"") << c.name;
    }
  }
  EXPECT_FALSE(test_support::Exists(Config()));
  Key(VK_F4, false, true);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(test_support::Exists(Config()));
}

TEST_F(Win32Window, TypedValuesAreSavedAndShownAgain) {
  {
    Program program(Folder());
    Open(program, true);
    const std::wstring typed[] = {L"华东区", L"南京路店 7", L"192.0.2.109",
                                  L"shop",   L"店长",       L"密码 1"};
    const auto order = form::TabOrder();
    for (std::size_t i = 0; i < std::size(typed); ++i) {
      Type(typed[i]);
      EXPECT_TRUE(program.WaitForText(order[i], typed[i]));
      Key(VK_TAB);
    }
    EXPECT_TRUE(program.WaitForFocus(form::BitBtn1));
    Shot(program.Window(), L"03-window-filled");
    EXPECT_EQ(SendMessageW(program.Control(form::Edit_ipdz), EM_GETPASSWORDCHAR, 0, 0), L'#');
    EXPECT_EQ(SendMessageW(program.Control(form::Edit_yzm), EM_GETPASSWORDCHAR, 0, 0), L'#');
    EXPECT_EQ(SendMessageW(program.Control(form::Edit_sjk), EM_GETPASSWORDCHAR, 0, 0), 0);
    PressEnter();
    const Box saved = program.WaitForBox();
    Shot(saved.handle, L"04-saved-box");
    EXPECT_EQ(saved.caption, kTitle);
    EXPECT_EQ(saved.text, L"保存成功!");
    EXPECT_EQ(saved.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_FALSE(saved.has_icon);
    EXPECT_FALSE(IsWindowEnabled(program.Window())) << "the box is modal";
    PressEnter();
    EXPECT_TRUE(IsWindowEnabled(program.Window()));
    EXPECT_TRUE(program.WaitForFocus(form::BitBtn1)) << "the focus returns";
    Key(VK_F4, false, true);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
  // What the client reads: code page 936, the secrets scrambled.
  EXPECT_EQ(Profile(Config(), "unitsinfo", "UNITNAME"), "\xBB\xAA\xB6\xAB\xC7\xF8");
  EXPECT_EQ(Profile(Config(), "unitsinfo", "STORENAME"), "\xC4\xCF\xBE\xA9\xC2\xB7\xB5\xEA 7");
  EXPECT_EQ(Profile(Config(), "server", "DATABASEL"), "shop");
  EXPECT_EQ(Profile(Config(), "server", "USERIDSAL"), "\xB5\xEA\xB3\xA4");
  EXPECT_EQ(test_support::ReadBytes(Config()).find("192.0.2.109"), std::string::npos);
  const auto loaded = test_support::LoadAll();
  EXPECT_EQ(loaded.error, std::nullopt);
  EXPECT_EQ(loaded.values().at("SERVERIPL"), "192.0.2.109");
  EXPECT_EQ(loaded.values().at("USERPASSL"), "\xC3\xDC\xC2\xEB 1");

  Program again(Folder());
  Open(again, false);
  EXPECT_EQ(again.Text(form::Edit_dwmc), L"华东区");
  EXPECT_EQ(again.Text(form::Edit_ipdz), L"192.0.2.109");
  EXPECT_EQ(again.Text(form::Edit_yzm), L"密码 1");
}

// A start that read no value: a field left as the load left it keeps what
// the file holds by the save, here what store IT set in the meantime;
// typing into a field and erasing it again is no edit.
TEST_F(Win32Window, AStartThatReadNothingKeepsWhatITSetMeanwhile) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable start (a folder where the file should be)"
                            : "first start");
    std::filesystem::remove_all(Config());
    if (unreadable) std::filesystem::create_directory(Config());
    Program program(Folder());
    Open(program, true);
    if (unreadable) std::filesystem::remove(Config());
    settings::SetSettings(settings::ConfigFilePath(), test_support::kItSettings);
    Key(VK_TAB);
    ASSERT_TRUE(program.WaitForFocus(form::Edit_mdmc));
    Type(L"新店");
    Key(VK_TAB);
    Key(VK_TAB);
    ASSERT_TRUE(program.WaitForFocus(form::Edit_sjk));
    Type(L"x");
    ASSERT_TRUE(program.WaitForText(form::Edit_sjk, L"x"));
    Key(VK_BACK);
    ASSERT_TRUE(program.WaitForText(form::Edit_sjk, L""));
    for (int i = 0; i < 3; ++i) Key(VK_TAB);  // past 用户名 and 验证码
    ASSERT_TRUE(program.WaitForFocus(form::BitBtn1));
    Key(VK_SPACE);
    EXPECT_EQ(program.WaitForBox().text, L"保存成功!");
    PressEnter();
    Key(VK_F4, false, true);
    EXPECT_EQ(program.WaitForExit(), 0);
    auto expected = test_support::kItSettings;
    expected["STORENAME"] = "\xD0\xC2\xB5\xEA";
    EXPECT_EQ(test_support::LoadAll().values(), expected);
  }
}

// A value longer than a read gives back reaches its field cut, inside a
// double-byte character: saved as the load left it, the file keeps all its
// bytes; edited so that it still ends inside that character, it is refused.
TEST_F(Win32Window, AValueLongerThanAReadKeepsItsBytes) {
  std::string han;  // 1,050 × 汉
  for (int i = 0; i < 1050; ++i) han += "\xBA\xBA";
  auto plain = kStore;
  plain["UNITNAME"] = han;
  WriteConfig(plain);
  Program program(Folder());
  Open(program, false);
  const std::wstring cut = program.Text(form::Edit_dwmc);
  EXPECT_EQ(cut.size(), 1024u);
  EXPECT_EQ(SaveByKeyboard(program).text, L"保存成功!");
  PressEnter();
  const std::string saved = test_support::ReadBytes(Config());
  EXPECT_NE(saved.find("\r\nUNITNAME=" + han + "\r\n"), std::string::npos);
  // From "保存", where the closed box leaves the focus, to the first field.
  Key(VK_TAB);
  Key(VK_TAB);
  ASSERT_TRUE(program.WaitForFocus(form::Edit_dwmc));
  Key(VK_HOME);
  Key(VK_DELETE);
  ASSERT_TRUE(program.WaitForText(form::Edit_dwmc, cut.substr(1)));
  EXPECT_EQ(SaveByKeyboard(program).text, L"“单位名称”中有不能保存到 config.ini 的字符.");
  PressEnter();
  EXPECT_TRUE(test_support::ReadBytes(Config()) == saved) << "written";
  Key(VK_F4, false, true);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(Win32Window, ADamagedAddressLeavesOnlyItsFieldEmpty) {
  auto stored = kStore;
  stored["SERVERIPL"] = std::string(settings::kValueMarker) + "ZZ";
  stored["USERPASSL"] = test_support::Stored("pw");
  test_support::WriteBytes(Config(), test_support::ConfigText(stored));
  Program program(Folder());
  EXPECT_EQ(Open(program, true, L"07-damaged-address-box"), L"'$ZZ' is not a valid integer value.");
  EXPECT_EQ(program.Text(form::Edit_ipdz), L"");
  EXPECT_EQ(program.Text(form::Edit_yzm), L"pw");
  EXPECT_EQ(program.Text(form::Edit_mdmc), L"门店 7");
}

// A file the save may not write: one marked read-only, and one that
// another program holds open without sharing it (a backup agent, say).
TEST_F(Win32Window, ARefusedSaveShowsTheErrorAndKeepsTheFields) {
  struct Case {
    bool read_only;
    const wchar_t* shot;
    const wchar_t* failure;  // a holder that shares no reading keeps the save from reading
  };
  for (const Case c : {Case{true, L"06-refused-write-box", L"Unable to write to "},
                       Case{false, L"11-file-in-use-box", L"Unable to read "}}) {
    SCOPED_TRACE(c.read_only ? "read-only" : "held by another program");
    WriteConfig(kStore);
    const std::string before = test_support::ReadBytes(Config());
    if (c.read_only) SetFileAttributesW(Config().c_str(), FILE_ATTRIBUTE_READONLY);
    Program program(Folder());
    Open(program, false);
    HANDLE held = c.read_only ? INVALID_HANDLE_VALUE
                              : CreateFileW(Config().c_str(), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
    Type(L"x");
    ASSERT_TRUE(program.WaitForText(form::Edit_dwmc, L"x"));
    const Box box = SaveByKeyboard(program, c.shot);
    // The system's reason follows, in its own words.
    const std::wstring refusal = c.failure + Config().wstring() + L": ";
    EXPECT_TRUE(box.text.starts_with(refusal) && box.text.size() > refusal.size() + 1 &&
                box.text.ends_with(L"."))
        << box.text.size();
    // As the guide's pictures show it: the store's folder, by its Chinese name.
    if (UnderWine()) {
      EXPECT_TRUE(box.text.starts_with(c.failure + std::wstring(L"C:\\门店 7\\config.ini: ")));
    }
    EXPECT_TRUE(box.has_icon);
    PressEnter();
    EXPECT_EQ(program.Text(form::Edit_dwmc), L"x");
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW(Config().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test_support::ReadBytes(Config()), before);
    Key(VK_F4, false, true);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
}

// Text that config.ini cannot hold is refused, naming the field, and
// nothing is written. (A single-line field takes no line break.)
TEST_F(Win32Window, TextTheFileCannotHoldIsRefusedNamingTheField) {
  struct Case {
    std::wstring typed;
    std::wstring message;
    const wchar_t* shot;
  };
  const Case cases[] = {
      {std::wstring(2100, L'a'), L"“单位名称”中的文字太长，不能保存到 config.ini.",
       L"08-too-long-box"},
      {L"华东区®", L"“单位名称”中的字符“®”不能保存到 config.ini.", L"10-character-box"},
  };
  WriteConfig(kStore);
  const std::string before = test_support::ReadBytes(Config());
  Program program(Folder());
  Open(program, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    if (&c != cases) {
      // From "保存", where a closed box leaves the focus, to the first field.
      Key(VK_TAB);
      Key(VK_TAB);
    }
    ASSERT_TRUE(program.WaitForFocus(form::Edit_dwmc));
    SendMessageW(program.Control(form::Edit_dwmc), EM_SETSEL, 0, -1);
    Type(c.typed);
    ASSERT_TRUE(program.WaitForText(form::Edit_dwmc, c.typed, 20000));
    const Box box = SaveByKeyboard(program, c.shot);
    EXPECT_EQ(box.text, c.message);
    PressEnter();
    EXPECT_EQ(test_support::ReadBytes(Config()), before);
  }
  Key(VK_F4, false, true);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(Win32Window, TheKeyboardRules) {
  WriteConfig(kStore);
  Program program(Folder());
  Open(program, false);
  // The first field has its whole text selected.
  const LRESULT selection = SendMessageW(program.Control(form::Edit_dwmc), EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), 2);
  // Tab and Shift+Tab cycle through the fields and the buttons.
  const auto order = form::TabOrder();
  for (std::size_t i = 1; i <= order.size(); ++i) {
    Key(VK_TAB);
    EXPECT_TRUE(program.WaitForFocus(order[i % order.size()])) << i;
  }
  Key(VK_TAB, true);
  EXPECT_TRUE(program.WaitForFocus(form::BitBtn2));
  // Arrows move along the cycle on a button.
  Key(VK_RIGHT);
  EXPECT_TRUE(program.WaitForFocus(form::Edit_dwmc));
  Key(VK_TAB, true);
  Key(VK_UP);
  EXPECT_TRUE(program.WaitForFocus(form::BitBtn1));
  Key(VK_LEFT);
  EXPECT_TRUE(program.WaitForFocus(form::Edit_yzm));
  // Enter and Escape in a field, and Escape on a button, click nothing.
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  Key(VK_TAB);
  Key(VK_ESCAPE);
  EXPECT_FALSE(program.BoxShows(500));
  EXPECT_TRUE(IsWindowVisible(program.Window()));
  // A dialog manager's IDOK and IDCANCEL do nothing either.
  SendMessageW(program.Window(), WM_COMMAND, IDOK, 0);
  SendMessageW(program.Window(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(program.BoxShows(300));
  // Enter on the focused "保存" saves.
  Key(VK_RETURN);
  EXPECT_EQ(program.WaitForBox().text, L"保存成功!");
  PressEnter();
}

// Every way of closing ends the program with exit code 0, asking nothing.
// Its windows go with the process: under Wine without a window manager,
// taking a shown window down first costs two seconds a window. (A Windows
// may take a thread's windows down before its process counts as ended:
// the look is made under Wine only.)
TEST_F(Win32Window, EachWayOfClosing) {
  WriteConfig(kStore);
  const std::string before = test_support::ReadBytes(Config());
  const auto close_by = [&](const char* how, auto&& close) {
    Program program(Folder());
    Open(program, false);
    Type(L"changed");
    EXPECT_TRUE(program.WaitForText(form::Edit_dwmc, L"changed")) << how;
    const std::vector<HWND> shown = program.ShownWindows();
    EXPECT_EQ(shown.size(), 2u) << how << ": the window and its taskbar entry's owner";
    close(program);
    if (win32::testing::UnderWine()) {
      EXPECT_FALSE(program.TakesAWindowDownBeforeExit(shown)) << how;
    }
    EXPECT_FALSE(program.BoxShows(300)) << how;
    EXPECT_EQ(program.WaitForExit(), 0) << how;
    EXPECT_EQ(test_support::ReadBytes(Config()), before) << how;
  };
  close_by("the button", [](Program& p) {
    Key(VK_TAB, true);
    ASSERT_TRUE(p.WaitForFocus(form::BitBtn2));
    Key(VK_RETURN);
  });
  close_by("Alt+F4", [](Program&) { Key(VK_F4, false, true); });
  close_by("the close box", [](Program& p) {
    // Found where the frame says it is, from the right end of the title bar.
    RECT outer{};
    GetWindowRect(p.Window(), &outer);
    const LONG y =
        outer.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    LONG x = outer.right - 1;
    while (x > outer.left &&
           SendMessageW(p.Window(), WM_NCHITTEST, 0, MAKELPARAM(x, y)) != HTCLOSE) {
      --x;
    }
    ASSERT_GT(x, outer.left) << "no close box";
    win32::testing::Click({x - 3, y});
  });
  close_by("the system menu",
           [](Program& p) { PostMessageW(p.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); });
  close_by("the taskbar entry", [](Program& p) {
    PostMessageW(GetWindow(p.Window(), GW_OWNER), WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  close_by("the end of the session", [](Program& p) {
    EXPECT_EQ(SendMessageW(p.Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(p.Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  });
}

TEST_F(Win32Window, TheFrameAllowsNoResizingMinimisingOrMaximising) {
  Program program(Folder());
  Open(program, true);
  const LONG_PTR style = GetWindowLongPtrW(program.Window(), GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(GetWindowLongPtrW(program.Window(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
  // The system menu offers Move and Close only (its items cannot be read
  // from another process under Wine): its other commands do nothing.
  RECT before{};
  GetWindowRect(program.Window(), &before);
  for (WPARAM command : {WPARAM{SC_MINIMIZE}, WPARAM{SC_MAXIMIZE}}) {
    SendMessageW(program.Window(), WM_SYSCOMMAND, command, 0);
    win32::testing::Settle();
    EXPECT_FALSE(IsIconic(program.Window())) << command;
    EXPECT_FALSE(IsZoomed(program.Window())) << command;
    RECT after{};
    GetWindowRect(program.Window(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << command;
  }
  // The taskbar entry belongs to the application window, labelled with the title.
  const HWND owner = GetWindow(program.Window(), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(owner, title, 63);
  EXPECT_STREQ(title, kTitle);
  wchar_t caption[64] = {};
  GetWindowTextW(program.Window(), caption, 63);
  EXPECT_EQ(std::wstring(caption), L"系统配置");
}

// What a screen reader (Narrator, NVDA) announces, read through Active
// Accessibility: each field by its label, the masked ones as protected,
// the buttons by their captions, the window as a dialog named by its caption.
TEST_F(Win32Window, AScreenReaderNamesEachFieldByItsLabel) {
  WriteConfig(kStore);
  Program program(Folder());
  Open(program, false);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  for (const form::Control& c : form::kControls) {
    if (c.kind != form::Kind::kField && c.kind != form::Kind::kButton) continue;
    const win32::testing::Accessible read = win32::testing::ReadAccessible(program.Control(c.id));
    ASSERT_TRUE(read.found) << c.name;
    const std::u16string_view caption =
        c.kind == form::Kind::kField ? form::LabelOf(c).caption : c.caption;
    EXPECT_EQ(read.name, std::wstring(caption.begin(), caption.end())) << c.name;
    if (c.kind == form::Kind::kField) {
      EXPECT_EQ(read.role, ROLE_SYSTEM_TEXT) << c.name;
    } else if (!win32::testing::UnderWine()) {
      // Wine's own object for a button has the role of a client area;
      // Windows' has that of a push button.
      EXPECT_EQ(read.role, ROLE_SYSTEM_PUSHBUTTON) << c.name;
    }
    EXPECT_EQ((read.state & STATE_SYSTEM_PROTECTED) != 0, form::IsMasked(c)) << c.name;
  }
  const win32::testing::Accessible window = win32::testing::ReadAccessible(program.Window());
  EXPECT_EQ(window.name, L"系统配置");
  EXPECT_EQ(window.role, ROLE_SYSTEM_DIALOG);
  CoUninitialize();
  // The order of the focus stays that of the description.
  for (form::ControlId id : form::TabOrder()) {
    EXPECT_TRUE(program.WaitForFocus(id)) << form::kControls[id].name;
    Key(VK_TAB);
  }
  EXPECT_TRUE(program.WaitForFocus(form::Edit_dwmc));
}

// The fifteen controls where the description puts them, at this screen's
// resolution (the suite also runs at 144 dpi).
TEST_F(Win32Window, Layout) {
  Program program(Folder());
  Open(program, true);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The window's font, chosen here as the program chooses it: "宋体"
  // where the system has it, else the Ming face that Wine finds.
  const HFONT same = win32::CreateWindowFont(dpi);
  const std::wstring face = win32::FaceOf(same);
  EXPECT_TRUE(face == L"宋体" || face == L"SimSun" || face == L"AR PL UMing CN") << "face";
  HDC dc = GetDC(nullptr);
  SelectObject(dc, same);
  SIZE zero{};
  GetTextExtentPoint32W(dc, L"0", 1, &zero);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // At another resolution the layout grows with the text height of "0".
  const double f = dpi == form::kDesignDpi || zero.cy == form::kFontHeight
                       ? 1.0
                       : zero.cy / double(form::kFontHeight);
  const auto scaled = [f](int edge) { return static_cast<LONG>(std::lround(edge * f)); };

  RECT client{};
  GetClientRect(program.Window(), &client);
  EXPECT_EQ(client.right, scaled(test_support::kLayoutClientWidth));
  EXPECT_EQ(client.bottom, scaled(test_support::kLayoutClientHeight));
  // Centred by its outer size.
  RECT outer{};
  GetWindowRect(program.Window(), &outer);
  EXPECT_NEAR(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2, 1);
  EXPECT_NEAR(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2, 1);

  for (const form::Control& c : form::kControls) {
    const RECT r = program.ClientRect(c.id);
    // Where the window's description puts the control, not where the
    // table the window is built from says.
    const test_support::LayoutRect& d = test_support::kWindowLayout[c.id];
    ASSERT_EQ(c.name, d.name);
    EXPECT_EQ(r.left, scaled(d.left)) << c.name;
    EXPECT_EQ(r.top, scaled(d.top)) << c.name;
    switch (c.kind) {
      case form::Kind::kLabel: {
        const std::wstring text(reinterpret_cast<const wchar_t*>(c.caption.data()),
                                c.caption.size());
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_EQ(r.right - r.left, size.cx) << c.name;
        EXPECT_EQ(program.Text(c.id), text);
        // Whole: the label ends before its field begins, as with "宋体".
        EXPECT_LE(r.right, program.ClientRect(c.label_of).left) << c.name;
        break;
      }
      case form::Kind::kField:
        EXPECT_EQ(r.right, scaled(d.left + d.width)) << c.name;
        EXPECT_EQ(r.bottom - r.top, metrics.tmHeight + 8) << c.name;
        break;
      default:
        EXPECT_EQ(r.right, scaled(d.left + d.width)) << c.name;
        EXPECT_EQ(r.bottom, scaled(d.top + d.height)) << c.name;
        break;
    }
  }
  ReleaseDC(nullptr, dc);
  DeleteObject(same);
  if (dpi == form::kDesignDpi) {
    EXPECT_EQ(client.right, 321);
    EXPECT_EQ(client.bottom, 222);
  }

  // The line, a lowered box: its top row in the shadow colour, its bottom
  // row in the highlight colour (two rows at 96 dpi).
  Sleep(200);
  HDC window_dc = GetDC(program.Window());
  const RECT line = program.ClientRect(form::Bevel1);
  for (LONG x : {line.left + 5, (line.left + line.right) / 2}) {
    EXPECT_EQ(GetPixel(window_dc, x, line.top), GetSysColor(COLOR_BTNSHADOW)) << x;
    EXPECT_EQ(GetPixel(window_dc, x, line.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << x;
  }
  ReleaseDC(program.Window(), window_dc);

  // The box after a save: its button grows with the font, as the window's.
  for (int i = 0; i < 6; ++i) Key(VK_TAB);
  ASSERT_TRUE(program.WaitForFocus(form::BitBtn1));
  Key(VK_RETURN);
  const Box saved = program.WaitForBox();
  ASSERT_NE(saved.handle, nullptr);
  EXPECT_EQ(saved.text, L"保存成功!");
  RECT button{};
  GetClientRect(FindWindowExW(saved.handle, nullptr, L"Button", nullptr), &button);
  EXPECT_EQ(button.right, scaled(75));
  EXPECT_EQ(button.bottom, scaled(25));
  Activate(saved.handle);
  PressEnter();
}

}  // namespace
