/*
 * Checks three texts the form shows: the window title made from the program's path, the wording of
 * an error box, and the message for a caught exception. Most cases are rows of input and expected
 * text compared in a loop, which prints something to identify the row when it fails.
 * OperatorMessage takes a std::exception_ptr, so a thrown value of any type can be tried.
 */
#include "form/messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/errors.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::form {
namespace {

struct Title {
  const char* name;
  std::u16string program;
  std::u16string title;
};

// The folder goes first, then everything from the first full stop, so /opt/v1.2/Tool gives Tool
// and not v1. Of what is left, letters after the first become small: sToReCfg gives storecfg.
TEST(ApplicationTitle, FollowsTheProgramsFileName) {
  const Title cases[] = {
      {"plain", u"/usr/bin/storeconfig", u"storeconfig"},
      {"capitals", u"/opt/STORECONFIG", u"Storeconfig"},
      {"first_kept_small", u"./sToReCfg", u"storecfg"},
      {"first_kept_capital", u"./SToReCfg", u"Storecfg"},
      {"several_full_stops", u"/x/Store.Config.exe", u"Store"},
      {"no_folder", u"storeconfig", u"storeconfig"},
      {"full_stop_in_folder", u"/opt/v1.2/Tool", u"Tool"},
      {"leading_full_stop", u"/x/.hidden", u""},
      {"chinese", u"/x/配置工具ABC", u"配置工具abc"},
  };
  for (const Title& c : cases) EXPECT_EQ(ApplicationTitle(c.program, u'/'), c.title) << c.name;
  EXPECT_EQ(ApplicationTitle(u"C:\\POS\\StoreConfig.exe", u'\\'), u"Storeconfig");
}

TEST(ErrorBoxText, AddsAFullStopAfterALetterDigitOrChineseCharacter) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Unable to write to /a/config.ini", u"Unable to write to /a/config.ini."},
      {u"code 7", u"code 7."},
      {u"不能保存", u"不能保存."},
      {u"done.", u"done."},
      {u"done!", u"done!"},
      {u"(x)", u"(x)"},
      {u"x-", u"x-"},
      {u"a/", u"a/."},
      {u"x ", u"x "},
      {u"", u""},
  };
  // A final slash gets a full stop too, while other punctuation, a trailing space and empty text
  // come back unchanged.
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(ErrorBoxText(message), shown) << text::ToUtf8(message);
  }
}

TEST(OperatorMessage, NamesARefusedFieldByItsLabel) {
  using settings::SaveRule;
  using settings::ValueRefused;
  // Given the refused character, the message quotes it; without one, the same rule gets a general
  // wording.
  const std::pair<ValueRefused, std::u16string> cases[] = {
      {ValueRefused(SaveRule::kOneLine, "DATABASEL"), u"“数据库”中有换行符，不能保存到 config.ini"},
      {ValueRefused(SaveRule::kCodePage936, "STORENAME", u"\U0001F600"),
       u"“门店名称”中的字符“\U0001F600”不能保存到 config.ini"},
      {ValueRefused(SaveRule::kCodePage936, "USERPASSL"),
       u"“验证码”中有不能保存到 config.ini 的字符"},
      {ValueRefused(SaveRule::kReadLimit, "SERVERIPL"),
       u"“IP地址”中的文字太长，不能保存到 config.ini"},
      // Not one of the window's settings: its own message.
      {ValueRefused(SaveRule::kOneLine, "OTHER"),
       u"Cannot write the key OTHER: it holds a line break or a NUL character"},
  };
  for (const auto& [refusal, message] : cases) {
    EXPECT_EQ(OperatorMessage(std::make_exception_ptr(refusal)), message) << refusal.what();
  }
}

TEST(OperatorMessage, ShowsOtherFailuresAsTheyCome) {
  // The bytes B5 A5 are 单 in code page 936, so what() must be decoded from that code page.
  EXPECT_EQ(OperatorMessage(std::make_exception_ptr(
                settings::EConvertError("'$\xB5\xA5' is not a valid integer value"))),
            u"'$单' is not a valid integer value");
  EXPECT_EQ(OperatorMessage(std::make_exception_ptr(std::runtime_error("<b>x</b>"))), u"<b>x</b>");
  // An int has no what() to show, so a fixed text is expected.
  EXPECT_EQ(OperatorMessage(std::make_exception_ptr(42)), u"Unknown failure");
}

}  // namespace
}  // namespace storeconfig::form
