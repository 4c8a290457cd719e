// The form in which a path reaches the system's file calls on Windows.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "test_support/test_support.h"

namespace storeconfig::platform {
namespace {

// Widens char by char with no decoding, so it is right only for ASCII text; a UTF-8 folder name
// would come out garbled.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The folder names a store PC may have, 300 characters and more on the whole.
std::wstring LongFolder() {
  std::wstring folder = L"C:\\POS";
  // Each round adds 51 characters: a backslash, two Chinese characters and 48 copies of one
  // letter, 'a' to 'f'. With the 6 of "C:\POS" that makes 6 + 6 * 51 = 312, while each single name
  // stays at 50.
  for (int i = 0; i < 6; ++i)
    folder += L"\\门店" + std::wstring(48, static_cast<wchar_t>(L'a' + i));
  return folder;
}

TEST(ExtendedLengthPath, EveryPathReachesTheFileCallsInTheExtendedForm) {
  const test_support::TempDir dir;
  // The relative cases and the one starting at the drive's root are resolved against this folder.
  // Being declared after dir, cwd is destroyed before it.
  const test_support::CurrentDir cwd(dir.path());
  const std::wstring current = Wide(dir.path());
  const std::wstring long_folder = LongFolder();
  ASSERT_GT(long_folder.size(), 300u);
  struct Case {
    const char* name;
    std::wstring given;
    std::wstring taken;
  };
  // substr(6) drops "C:\POS" from the long folder, so the rest, which starts with a backslash, can
  // follow a share name. substr(0, 2) keeps just the drive, such as "C:".
  const Case cases[] = {
      {"short_drive_path", L"C:\\POS\\config.ini", L"\\\\?\\C:\\POS\\config.ini"},
      {"long_drive_path", long_folder + L"\\config.ini",
       L"\\\\?\\" + long_folder + L"\\config.ini"},
      {"share", L"\\\\store-pc\\pos\\config.ini", L"\\\\?\\UNC\\store-pc\\pos\\config.ini"},
      {"long_share", L"\\\\store-pc\\pos" + long_folder.substr(6),
       L"\\\\?\\UNC\\store-pc\\pos" + long_folder.substr(6)},
      {"relative", L"config.ini", L"\\\\?\\" + current + L"\\config.ini"},
      {"relative_in_a_folder", L"sub\\..\\.\\config.ini", L"\\\\?\\" + current + L"\\config.ini"},
      {"forward_slashes", L"C:/POS/sub/config.ini", L"\\\\?\\C:\\POS\\sub\\config.ini"},
      {"dots_folded", L"C:\\POS\\sub\\..\\.\\config.ini", L"\\\\?\\C:\\POS\\config.ini"},
      // A batch file's own folder as "%~dp0.".
      {"final_dot", L"C:\\门店 7\\.", L"\\\\?\\C:\\门店 7"},
      {"root_of_the_current_drive", L"\\POS\\config.ini",
       L"\\\\?\\" + current.substr(0, 2) + L"\\POS\\config.ini"},
      // Taken as they stand: the form already, and a device.
      {"extended_already", L"\\\\?\\C:\\POS/sub\\..\\config.ini",
       L"\\\\?\\C:\\POS/sub\\..\\config.ini"},
      {"extended_share_already", L"\\\\?\\UNC\\store-pc\\pos\\config.ini",
       L"\\\\?\\UNC\\store-pc\\pos\\config.ini"},
      {"device", L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtendedLengthPath(Path(c.given)), c.taken);
  }
}

TEST(ExtendedLengthPath, MessagesQuoteThePathWithoutThePrefix) {
  struct Case {
    std::wstring given;
    std::wstring shown;
  };
  const Case cases[] = {
      {L"\\\\?\\C:\\POS\\config.ini", L"C:\\POS\\config.ini"},
      {L"\\\\?\\UNC\\store-pc\\pos\\config.ini", L"\\\\store-pc\\pos\\config.ini"},
      {L"C:\\POS\\config.ini", L"C:\\POS\\config.ini"},
      {L"\\\\store-pc\\pos", L"\\\\store-pc\\pos"},
  };
  for (const Case& c : cases) {
    // The last two rows carry no prefix and must come back unchanged.
    EXPECT_EQ(WithoutExtendedPrefix(c.given), c.shown);
    // The round trip gives back the same text only because each shown path is absolute, with
    // backslashes and no dots; a relative one would return with the current folder in front.
    EXPECT_EQ(WithoutExtendedPrefix(ExtendedLengthPath(Path(c.shown))), c.shown);
  }
}

}  // namespace
}  // namespace storeconfig::platform
