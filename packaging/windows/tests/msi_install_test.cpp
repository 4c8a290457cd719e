// storeconfig.msi installed, upgraded and removed by msiexec as store IT
// runs it (silently, the store's folder as STOREDIR), and the window
// started from the shortcut it makes.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <msi.h>
#include <msiquery.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "form/description.h"
#include "test_support/test_support.h"
#include "win32/tests/driver.h"

using namespace storeconfig;

namespace {

using test_support::ReadBytes;
using win32::testing::Narrow;
using win32::testing::Program;
using win32::testing::ReadShortcut;
using win32::testing::Shortcut;
using win32::testing::Wide;
using win32::testing::WindowsPath;

// One name for three things: the product as installed, its Start-menu folder and the shortcut in
// it.
constexpr wchar_t kName[] = L"系统配置";
constexpr wchar_t kDefaultStoreDir[] = L"C:\\POS\\";
// The names are code page 936 bytes; the window is expected to show them as 单位 and 门店 7.
const test_support::Values kStore = {{"SERVERIPL", "192.0.2.5"},
                                     {"DATABASEL", "pos"},
                                     {"USERIDSAL", "sa"},
                                     {"USERPASSL", "pw"},
                                     {"UNITNAME", "\xB5\xA5\xCE\xBB"},
                                     {"STORENAME", "\xC3\xC5\xB5\xEA 7"}};

// A folder's path without the backslash that may end it.
std::wstring Folder(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// True for a folder as well as a file, and false whenever the attributes cannot be read.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The buffer starts zeroed, so a folder the shell cannot name comes back as an empty string.
std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Looked up at the first call and kept for the rest of the run.
const std::wstring& InstallDir() {
  static const std::wstring dir = KnownFolder(CSIDL_PROGRAM_FILES) + L"\\storeconfig";
  return dir;
}

// A program's file version, "major.minor.patch", as Explorer shows it.
std::wstring FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // A size of 0 means no version information, and is tested before the empty buffer is used. After
  // the query `fixed` points into `data`, so the text must be made while `data` lives.
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
      !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    return L"";
  }
  // The numbers are packed two to a DWORD: 0x00010002 and 0x00030004 give 1.2.3, and the fourth
  // part, 4, is left out.
  return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(fixed->dwFileVersionLS));
}

// msiexec with `arguments`; its exit code.
DWORD Msiexec(const std::wstring& arguments) {
  // CreateProcessW may write to its command line, so it gets a string of our own and not a
  // constant.
  std::wstring command_line = L"msiexec.exe " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    // A failure to start shares the return value with exit codes. It is no 0, so a test that
    // expects 0 fails on it too.
    return GetLastError();
  }
  // After two minutes the wait gives up. A process still running then yields STILL_ACTIVE (259),
  // which no test takes for success.
  WaitForSingleObject(process.hProcess, 120000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Without a store folder STOREDIR is left out altogether, so the package itself settles the
// folder: its default, or the one an earlier install used. The quotes around the whole property
// keep a folder with a blank in one argument.
DWORD Install(const char* msi, const std::wstring& store_dir = L"") {
  std::wstring arguments = L"/i \"" + WindowsPath(msi) + L"\" /qn";
  if (!store_dir.empty()) arguments += L" \"STOREDIR=" + store_dir + L"\"";
  return Msiexec(arguments);
}

// One value of the package's Property table.
std::wstring PackageProperty(const char* msi, const wchar_t* name) {
  std::wstring value;
  MSIHANDLE database = 0;
  if (MsiOpenDatabaseW(WindowsPath(msi).c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
    return value;
  }
  // The name goes into the query as it stands, so it must not hold a single quote.
  const std::wstring query =
      std::wstring(L"SELECT `Value` FROM `Property` WHERE `Property` = '") + name + L"'";
  MSIHANDLE view = 0;
  MSIHANDLE record = 0;
  // Each step runs only if the one before it worked. A handle that was never opened is still 0,
  // which the closing lines below check.
  if (MsiDatabaseOpenViewW(database, query.c_str(), &view) == ERROR_SUCCESS &&
      MsiViewExecute(view, 0) == ERROR_SUCCESS && MsiViewFetch(view, &record) == ERROR_SUCCESS) {
    wchar_t text[256] = {};
    DWORD size = 256;
    MsiRecordGetStringW(record, 1, text, &size);
    value = text;
  }
  if (record != 0) MsiCloseHandle(record);
  if (view != 0) MsiCloseHandle(view);
  MsiCloseHandle(database);
  return value;
}

// Empty when the installer cannot give the property, so an unknown product never matches kName.
std::wstring ProductInfo(const std::wstring& product, const wchar_t* property) {
  wchar_t value[256] = {};
  DWORD size = 256;
  if (MsiGetProductInfoW(product.c_str(), property, value, &size) != ERROR_SUCCESS) return L"";
  return value;
}

// The installed products called 系统配置, by product code.
std::vector<std::wstring> InstalledProducts() {
  std::vector<std::wstring> found;
  // A product code is 38 characters with its braces and hyphens, and one more for the terminator.
  wchar_t code[39] = {};
  // The installer is asked by index, from 0 up by one, until it has no more. Nothing may be
  // installed or removed during the loop, or the indexes would shift.
  for (DWORD i = 0; MsiEnumProductsW(i, code) == ERROR_SUCCESS; ++i) {
    if (ProductInfo(code, INSTALLPROPERTY_INSTALLEDPRODUCTNAME) == kName) found.push_back(code);
  }
  return found;
}

// A value of the product's entry in Programs and Features.
std::wstring UninstallEntry(const std::wstring& product, const wchar_t* name) {
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  wchar_t value[512] = {};
  DWORD size = sizeof value;
  // The 64-bit view is asked for by name, so the answer does not depend on whether this test is a
  // 32-bit or 64-bit program.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                   nullptr, value, &size) != ERROR_SUCCESS) {
    // Text that sets a missing value apart from one that is there but empty.
    return L"<none>";
  }
  return value;
}

// The product's Start-menu folder, among all users' programs or (where
// Wine puts a machine-wide one) the user's; empty when there is none.
std::wstring FindMenuFolder() {
  // The folder for all users is tried first and wins if both exist.
  for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    const std::wstring path = KnownFolder(folder) + L"\\" + kName;
    if (Exists(path)) return path;
  }
  return L"";
}

// A shortcut of that folder; empty when there is none.
std::wstring FindShortcut(const std::wstring& name = kName) {
  const std::wstring folder = FindMenuFolder();
  if (folder.empty() || !Exists(folder + L"\\" + name + L".lnk")) return L"";
  return folder + L"\\" + name + L".lnk";
}

// The name of the guide's shortcut, in the same menu folder as the program's.
constexpr wchar_t kGuide[] = L"使用说明";

// The shortcut at `path`, or one with nothing in it.
Shortcut ShortcutAt(const std::wstring& path) { return ReadShortcut(path).value_or(Shortcut{}); }

// The list is complete before the first removal, so removing products cannot upset their
// enumeration.
void RemoveEveryVersion() {
  for (const std::wstring& product : InstalledProducts()) Msiexec(L"/x " + product + L" /qn");
}

// Each test starts with no version installed and with an empty store folder of its own. The
// installed products, the program folder and the Start menu belong to the whole machine, so these
// tests must not run side by side.
class MsiPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "the ANSI code page must be 936: run under a zh_CN locale";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // A run that broke off may have left a version installed, which would turn the next install
    // into an upgrade.
    RemoveEveryVersion();
    ASSERT_EQ(InstalledProducts().size(), 0u);
    store_ = Wide(dir_.path()) + L"\\门店 7";
    ASSERT_TRUE(CreateDirectoryW(store_.c_str(), nullptr));
  }
  void TearDown() override {
    RemoveEveryVersion();
    // RemoveDirectoryW takes only an empty folder, so config.ini has to go first.
    DeleteFileW((store_ + L"\\config.ini").c_str());
    RemoveDirectoryW(store_.c_str());
    CoUninitialize();
  }

  std::wstring Config() const { return store_ + L"\\config.ini"; }

  test_support::TempDir dir_;
  std::wstring store_;  // the store's folder, a Chinese name with a blank
};

TEST_F(MsiPackage, ASilentInstallPutsTheProgramsAndAShortcutToTheStore) {
  ASSERT_EQ(Install(STORECONFIG_MSI, store_), 0u);

  // The installed files are compared byte for byte with the ones the build made, not just looked
  // for.
  EXPECT_EQ(ReadBytes(Narrow(InstallDir()) + "\\storeconfig.exe"), ReadBytes(STORECONFIG_EXE));
  EXPECT_EQ(ReadBytes(Narrow(InstallDir()) + "\\storeconfig-cli.exe"),
            ReadBytes(STORECONFIG_CLI_EXE));
  for (const wchar_t* program : {L"storeconfig.exe", L"storeconfig-cli.exe"}) {
    EXPECT_EQ(FileVersion(InstallDir() + L"\\" + program), Wide(STORECONFIG_VERSION))
        << Narrow(program);
  }

  const std::wstring lnk = FindShortcut();
  ASSERT_FALSE(lnk.empty()) << "no Start-menu shortcut " << Narrow(kName);
  const Shortcut shortcut = ShortcutAt(lnk);
  // Paths on Windows do not differ by case, so the target may be spelled in another case than
  // InstallDir gives.
  EXPECT_EQ(_wcsicmp(shortcut.target.c_str(), (InstallDir() + L"\\storeconfig.exe").c_str()), 0)
      << Narrow(shortcut.target);
  // Folder drops a closing backslash, so that the shortcut may hold the folder with or without
  // one.
  EXPECT_EQ(Folder(shortcut.working_dir), store_) << Narrow(shortcut.working_dir);
  ASSERT_FALSE(shortcut.icon.empty());
  EXPECT_EQ(ReadBytes(Narrow(shortcut.icon)), ReadBytes(STORECONFIG_ICO)) << Narrow(shortcut.icon);

  // The operator's guide beside the programs, and its shortcut in the
  // same Start-menu folder.
  const std::wstring guide_lnk = FindShortcut(kGuide);
  ASSERT_FALSE(guide_lnk.empty()) << "no Start-menu shortcut " << Narrow(kGuide);
  const std::wstring guide = InstallDir() + L"\\operator-guide.html";
  EXPECT_EQ(_wcsicmp(ShortcutAt(guide_lnk).target.c_str(), guide.c_str()), 0)
      << Narrow(ShortcutAt(guide_lnk).target);
  EXPECT_EQ(ReadBytes(guide), ReadBytes(STORECONFIG_GUIDE_HTML));

  // Programs and Features.
  const std::vector<std::wstring> products = InstalledProducts();
  // This must stop the test when it fails, since products[0] is read below.
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(UninstallEntry(products[0], L"DisplayName"), kName);
  EXPECT_EQ(UninstallEntry(products[0], L"DisplayVersion"), Wide(STORECONFIG_VERSION));
  EXPECT_EQ(ProductInfo(products[0], INSTALLPROPERTY_VERSIONSTRING), Wide(STORECONFIG_VERSION));
}

// Goes the whole way of an operator: the shortcut starts the program, its working folder leads to
// config.ini, the fields show the values of kStore, and a save comes back to that same file.
TEST_F(MsiPackage, TheShortcutOpensTheStoresConfigIni) {
  test_support::WriteBytes(Config(), test_support::ConfigWithPlainValues(kStore));
  ASSERT_EQ(Install(STORECONFIG_MSI, store_), 0u);
  const std::wstring lnk = FindShortcut();
  ASSERT_FALSE(lnk.empty());

  const auto program = Program::FromShortcut(lnk);
  ASSERT_NE(program, nullptr) << "the shell did not start the shortcut";
  ASSERT_NE(program->WaitForWindow(), nullptr) << "no window";
  EXPECT_EQ(program->Text(form::Edit_dwmc), L"单位");
  EXPECT_EQ(program->Text(form::Edit_mdmc), L"门店 7");
  EXPECT_EQ(program->Text(form::Edit_ipdz), L"192.0.2.5");
  EXPECT_EQ(program->Text(form::Edit_sjk), L"pos");

  // A save goes to the same file.
  SendMessageW(program->Control(form::Edit_sjk), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"pos2"));
  // Posted and not sent: the click opens a message box, and a sent message would not return until
  // that box was closed.
  PostMessageW(program->Control(form::BitBtn1), BM_CLICK, 0, 0);
  const win32::testing::Box saved = program->WaitForBox();
  ASSERT_NE(saved.handle, nullptr);
  EXPECT_EQ(saved.text, L"保存成功!");
  // The key press goes to the active window, so the box is made active first.
  win32::testing::Activate(saved.handle);
  win32::testing::PressEnter();
  PostMessageW(program->Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(program->WaitForExit(), 0);
  // Read back through the system's own INI function. The default is empty, so a missing key fails
  // the comparison with pos2.
  char value[64] = {};
  GetPrivateProfileStringA("server", "DATABASEL", "", value, sizeof value,
                           Narrow(Config()).c_str());
  EXPECT_STREQ(value, "pos2");
  // A file here would mean that the program used its own folder and not the shortcut's working
  // folder.
  EXPECT_FALSE(Exists(InstallDir() + L"\\config.ini"));
}

TEST_F(MsiPackage, WithoutAStoreFolderTheShortcutOpensCPos) {
  ASSERT_EQ(Install(STORECONFIG_MSI), 0u);
  const std::wstring lnk = FindShortcut();
  ASSERT_FALSE(lnk.empty());
  EXPECT_EQ(Folder(ShortcutAt(lnk).working_dir), Folder(kDefaultStoreDir));
}

TEST_F(MsiPackage, AnUpgradeReplacesTheVersionBeforeAndKeepsTheStoreFolder) {
  // The store folder is given to this first install only, so the later one can have it from
  // nowhere but what this one kept.
  ASSERT_EQ(Install(STORECONFIG_PREVIOUS_MSI, store_), 0u);
  std::vector<std::wstring> products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(UninstallEntry(products[0], L"DisplayVersion"), L"0.9.0");
  const std::wstring previous = products[0];
  // The installer finds the versions an upgrade replaces by their upgrade code. With two different
  // codes, both would stay installed side by side.
  EXPECT_EQ(PackageProperty(STORECONFIG_PREVIOUS_MSI, L"UpgradeCode"),
            PackageProperty(STORECONFIG_MSI, L"UpgradeCode"));

  // Pushed as a fleet pushes it: without the folder.
  ASSERT_EQ(Install(STORECONFIG_MSI), 0u);
  products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u) << "both versions are installed";
  // Each version has a product code of its own, so a new code and no entry under the old one show
  // a replacement, not a repair.
  EXPECT_NE(products[0], previous);
  EXPECT_EQ(UninstallEntry(previous, L"DisplayName"), L"<none>");
  EXPECT_EQ(UninstallEntry(products[0], L"DisplayVersion"), Wide(STORECONFIG_VERSION));
  EXPECT_EQ(ReadBytes(Narrow(InstallDir()) + "\\storeconfig.exe"), ReadBytes(STORECONFIG_EXE));
  const std::wstring lnk = FindShortcut();
  ASSERT_FALSE(lnk.empty());
  EXPECT_EQ(Folder(ShortcutAt(lnk).working_dir), store_) << "the upgrade lost the store folder";
}

// Two builds of one version: the later replaces the earlier, and its
// programs are the ones in place, though their version is the same.
TEST_F(MsiPackage, ARebuildOfTheSameVersionReplacesTheInstalledOne) {
  ASSERT_EQ(Install(STORECONFIG_SAME_VERSION_MSI, store_), 0u);
  std::vector<std::wstring> products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  const std::wstring earlier = products[0];
  // This package carries the command-line program's bytes under the window program's name. That
  // makes the two builds tell apart, though their versions are equal.
  ASSERT_EQ(ReadBytes(Narrow(InstallDir()) + "\\storeconfig.exe"), ReadBytes(STORECONFIG_CLI_EXE));

  ASSERT_EQ(Install(STORECONFIG_MSI), 0u);
  products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u) << "two entries of one version";
  EXPECT_NE(products[0], earlier);
  // By default the installer keeps a file whose version equals the new one's, so only the bytes
  // can show that it was replaced.
  EXPECT_EQ(ReadBytes(Narrow(InstallDir()) + "\\storeconfig.exe"), ReadBytes(STORECONFIG_EXE));
  const std::wstring lnk = FindShortcut();
  ASSERT_FALSE(lnk.empty());
  EXPECT_EQ(Folder(ShortcutAt(lnk).working_dir), store_);
}

// A store folder that does not exist yet is made, so that the shortcut
// starts in it; an uninstall leaves it where it holds config.ini.
TEST_F(MsiPackage, TheStoreFolderIsMadeAndLeftWithItsFile) {
  // Unlike store_, this folder is not made by SetUp.
  const std::wstring store = Wide(dir_.path()) + L"\\新店 8";
  ASSERT_FALSE(Exists(store));
  ASSERT_EQ(Install(STORECONFIG_MSI, store), 0u);
  EXPECT_TRUE(Exists(store)) << "the store folder was not made";
  const std::wstring config = store + L"\\config.ini";
  test_support::WriteBytes(config, test_support::ConfigWithPlainValues(kStore));
  // Read before the removal, to compare the contents afterwards and not only the file's presence.
  const std::string before = ReadBytes(config);
  RemoveEveryVersion();
  ASSERT_TRUE(InstalledProducts().empty());
  EXPECT_EQ(ReadBytes(config), before);

  // Empty, it goes with the package.
  DeleteFileW(config.c_str());
  ASSERT_EQ(Install(STORECONFIG_MSI, store), 0u);
  RemoveEveryVersion();
  EXPECT_FALSE(Exists(store)) << "an empty store folder was left";
  // Clears the folder away if the check above failed; otherwise there is nothing left to remove.
  RemoveDirectoryW(store.c_str());
}

TEST_F(MsiPackage, ASilentUninstallLeavesNothingOfItAndTheStoreAsItWas) {
  test_support::WriteBytes(Config(), test_support::ConfigWithPlainValues(kStore));
  const std::string before = ReadBytes(Config());
  ASSERT_EQ(Install(STORECONFIG_MSI, store_), 0u);
  const std::vector<std::wstring> products = InstalledProducts();
  ASSERT_EQ(products.size(), 1u);
  const std::wstring lnk = FindShortcut();
  // The icon's path and the menu folder are noted while the product is installed, as the shortcut
  // that leads to them goes with the uninstall.
  const std::wstring icon = ShortcutAt(lnk).icon;
  ASSERT_TRUE(Exists(icon));
  const std::wstring menu = FindMenuFolder();

  ASSERT_EQ(Msiexec(L"/x " + products[0] + L" /qn"), 0u);
  EXPECT_TRUE(InstalledProducts().empty());
  EXPECT_FALSE(Exists(InstallDir())) << "the program folder is left";
  EXPECT_FALSE(Exists(lnk));
  EXPECT_TRUE(FindShortcut().empty());
  EXPECT_FALSE(Exists(menu)) << "the Start-menu folder is left";
  EXPECT_FALSE(Exists(icon));
  EXPECT_EQ(UninstallEntry(products[0], L"DisplayName"), L"<none>");
  HKEY key = nullptr;
  // Opening the key is expected to fail, which leaves `key` null; if it does open, it is closed
  // again below.
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\storeconfig", 0,
                          KEY_READ | KEY_WOW64_64KEY, &key),
            ERROR_SUCCESS)
      << "its registry key is left";
  if (key != nullptr) RegCloseKey(key);
  EXPECT_EQ(ReadBytes(Config()), before);
  EXPECT_TRUE(Exists(store_));
}

}  // namespace
