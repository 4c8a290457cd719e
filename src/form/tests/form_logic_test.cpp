// The handlers' logic over a window that only holds texts.
#include "form/form_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "settings/build_settings.h"
#include "settings/location.h"
#include "settings/value_rules.h"
#include "test_support/test_support.h"
#include "text/code_page_text.h"

namespace storeconfig::form {
namespace {

using test_support::ReadBytes;

class FakeView : public FormView {
 public:
  std::u16string FieldText(ControlId field) const override {
    const auto it = fields.find(field);
    return it == fields.end() ? std::u16string() : it->second;
  }
  void SetFieldText(ControlId field, std::u16string_view text) override {
    fields[field] = std::u16string(text);
  }
  void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }

  // The operator's typing: the field then holds `text`.
  void Type(ControlId field, std::u16string_view text) { fields[field] = std::u16string(text); }

  std::map<ControlId, std::u16string> fields;
  std::vector<std::u16string> messages;
};

class FormLogic : public ::testing::Test {
 protected:
  std::string Config() const { return ReadBytes(dir_.File("config.ini")); }

  test_support::TempDir dir_;
  test_support::CurrentDir cwd_{dir_.path()};
  FakeView view_;
};

const test_support::Values& kPlain = test_support::kSampleSettings;

TEST_F(FormLogic, FillsEachFieldFromItsSetting) {
  test_support::WriteBytes(dir_.File("config.ini"), test_support::ConfigWithPlainValues(kPlain));
  FillFields(view_);
  const std::map<ControlId, std::u16string> expected = {
      {Edit_dwmc, u"单位"}, {Edit_mdmc, u"门店 7"}, {Edit_ipdz, u"192.0.2.5"},
      {Edit_sjk, u"pos"},   {Edit_yhm, u"sa"},      {Edit_yzm, u"pw"}};
  EXPECT_EQ(view_.fields, expected);
}

TEST_F(FormLogic, AFailedLoadStillFillsWhatLoaded) {
  auto stored = kPlain;
  stored["SERVERIPL"] = std::string(settings::kValueMarker) + "ZZ";
  stored["USERPASSL"] = test_support::Stored("pw");
  test_support::WriteBytes(dir_.File("config.ini"), test_support::ConfigText(stored));
  EXPECT_THROW(FillFields(view_), settings::EConvertError);
  EXPECT_EQ(view_.fields.count(Edit_ipdz), 0u);
  EXPECT_EQ(view_.fields.at(Edit_yzm), u"pw");
  EXPECT_EQ(view_.fields.at(Edit_sjk), u"pos");
}

TEST_F(FormLogic, SavesEveryFieldAndConfirms) {
  view_.fields = {{Edit_dwmc, u"  华东区 "}, {Edit_mdmc, u"南京路店"}, {Edit_ipdz, u"192.0.2.109"},
                  {Edit_sjk, u"shop"},       {Edit_yhm, u"店长"},      {Edit_yzm, u"密码 1"}};
  const auto typed = view_.fields;
  SaveFields(view_);
  EXPECT_EQ(view_.messages, std::vector<std::u16string>{u"保存成功!"});
  EXPECT_EQ(view_.fields, typed);  // the fields keep what was typed
  const auto loaded = test_support::LoadAll();
  EXPECT_EQ(loaded.error, std::nullopt);
  EXPECT_EQ(loaded.values(),
            (test_support::Values{{"UNITNAME", "\xBB\xAA\xB6\xAB\xC7\xF8"},
                                  {"STORENAME", "\xC4\xCF\xBE\xA9\xC2\xB7\xB5\xEA"},
                                  {"SERVERIPL", "192.0.2.109"},
                                  {"DATABASEL", "shop"},
                                  {"USERIDSAL", "\xB5\xEA\xB3\xA4"},
                                  {"USERPASSL", "\xC3\xDC\xC2\xEB 1"}}));
}

// A save writes no value that the window never had: a field the load did
// not fill and the operator left alone keeps what the file holds when the
// save reads it.
TEST_F(FormLogic, ASaveKeepsWhatTheLoadDidNotHandOver) {
  const std::string path = dir_.File("config.ini");
  // A damaged address: not handed over, and kept as it stands.
  auto stored = test_support::Values{};
  for (const auto& [key, plain] : kPlain) {
    const bool secret = settings::FindSetting(key)->secret;
    stored[key] = secret ? test_support::Stored(plain) : plain;
  }
  const std::string damaged = std::string(settings::kValueMarker) + "ZZ";
  stored["SERVERIPL"] = damaged;
  test_support::WriteBytes(path, test_support::ConfigText(stored));
  EXPECT_THROW(FillFields(view_), settings::EConvertError);
  view_.fields[Edit_mdmc] = u"新店";
  SaveFields(view_);
  EXPECT_EQ(view_.messages, std::vector<std::u16string>{u"保存成功!"});
  EXPECT_NE(ReadBytes(path).find("\r\nSERVERIPL=" + damaged + "\r\n"), std::string::npos)
      << ReadBytes(path);
  auto loaded = test_support::LoadAll();
  auto expected = kPlain;
  expected.erase("SERVERIPL");
  expected["STORENAME"] = "\xD0\xC2\xB5\xEA";  // 新店
  EXPECT_EQ(loaded.values(), expected);
  // Typed into, the address is saved like any field.
  view_.fields[Edit_ipdz] = u"192.0.2.9";
  SaveFields(view_);
  EXPECT_EQ(test_support::LoadAll().values().at("SERVERIPL"), "192.0.2.9");

  // A file that could not be read at the start: nothing was handed over,
  // and what the file holds when the save reads it stays.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  FakeView other;
  EXPECT_THROW(FillFields(other), platform::EIniFileException);
  EXPECT_TRUE(other.fields.empty());
  other.fields[Edit_mdmc] = u"新店";
  // Still unreadable: the save is refused with the reason, nothing written.
  try {
    SaveFields(other);
    ADD_FAILURE() << "saved over a file it cannot read";
  } catch (const platform::EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read " + path + ": it is not a regular file");
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(other.messages.empty());
  // Readable again by the time of the save.
  std::filesystem::remove(path);
  test_support::WriteBytes(path, test_support::ConfigWithPlainValues(kPlain));
  SaveFields(other);
  loaded = test_support::LoadAll();
  EXPECT_EQ(loaded.error, std::nullopt);
  expected = kPlain;
  expected["STORENAME"] = "\xD0\xC2\xB5\xEA";
  EXPECT_EQ(loaded.values(), expected);
}

TEST_F(FormLogic, ARefusedFieldWritesNothing) {
  const std::string before = test_support::ConfigWithPlainValues(kPlain);
  test_support::WriteBytes(dir_.File("config.ini"), before);
  FillFields(view_);
  // The last field the save takes is refused: the five before it are not written either.
  view_.fields[Edit_ipdz] = u"192.0.2.99";
  view_.fields[Edit_mdmc] = u"店\U0001F600";
  try {
    SaveFields(view_);
    FAIL() << "saved";
  } catch (const settings::ValueRefused& e) {
    EXPECT_EQ(e.key(), "STORENAME");
    EXPECT_EQ(e.character(), u"\U0001F600");
  }
  EXPECT_EQ(Config(), before);
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(FormLogic, BytesTheCodePageCannotShowGoBackAsTheyCame) {
  auto plain = kPlain;
  plain["UNITNAME"] = "\x81\x30\xFF\xB5";
  test_support::WriteBytes(dir_.File("config.ini"), test_support::ConfigWithPlainValues(plain));
  FillFields(view_);
  SaveFields(view_);
  EXPECT_EQ(test_support::LoadAll().values().at("UNITNAME"), "\x81\x30\xFF\xB5");
}

// A key the load did not find, or could not read, is no value of the
// window's: where the operator leaves its field as the load left it, the
// save keeps what the file holds by then (empty only where it holds none).
// Typing into a field and erasing it again is no edit.
TEST_F(FormLogic, AFieldLeftAsTheLoadLeftItKeepsWhatTheLoadDidNotFind) {
  const std::string path = dir_.File("config.ini");
  const std::string typed_store = "\xD0\xC2\xB5\xEA";  // 新店
  auto after_it = test_support::kItSettings;
  after_it["STORENAME"] = typed_store;
  struct Case {
    const char* name;
    std::function<void()> start;  // config.ini as the window opens
    bool it_sets;                 // IT sets the six before the save
    test_support::Values saved;
  };
  // A file without the lines of the plain names: the three keys it holds
  // were read, and the save writes them back as the window holds them.
  auto partly = after_it;
  for (const char* key : {"UNITNAME", "SERVERIPL", "USERPASSL"}) partly[key] = kPlain.at(key);
  auto nothing_set = test_support::Values{};
  for (const auto& [key, value] : kPlain) nothing_set[key] = "";
  nothing_set["STORENAME"] = typed_store;
  const Case cases[] = {
      {"first_start", [] {}, true, after_it},
      {"unreadable_start", [&] { std::filesystem::create_directory(path); }, true, after_it},
      {"lines_missing",
       [&] {
         test_support::WriteBytes(
             path, "[server]\r\nSERVERIPL=" + test_support::Stored(kPlain.at("SERVERIPL")) +
                       "\r\nUSERPASSL=" + test_support::Stored(kPlain.at("USERPASSL")) +
                       "\r\n[unitsinfo]\r\nUNITNAME=" + kPlain.at("UNITNAME") + "\r\n");
       },
       true, partly},
      {"first_start_and_nothing_set", [] {}, false, nothing_set},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.start();
    FakeView view;
    try {
      FillFields(view);
    } catch (const storeconfig::Failure&) {
      // the first start's box, or the unreadable file's
    }
    if (std::filesystem::is_directory(path)) std::filesystem::remove(path);  // readable by the save
    if (c.it_sets) {
      settings::SetSettings(settings::ConfigFilePath(), test_support::kItSettings);
    }
    view.Type(Edit_mdmc, u"新店");
    view.Type(Edit_sjk, u"x");
    view.Type(Edit_sjk, u"");
    SaveFields(view);
    EXPECT_EQ(view.messages, std::vector<std::u16string>{u"保存成功!"});
    const auto loaded = test_support::LoadAll();
    EXPECT_EQ(loaded.error, std::nullopt);
    EXPECT_EQ(loaded.values(), c.saved);
  }
}

// A value longer than a read gives back reaches its field cut, so the
// window does not hold it: left alone, the save keeps all its bytes; edited,
// it is saved as any text, and refused where it ends inside a double-byte
// character, which would not read back as code page 936 text.
TEST_F(FormLogic, AValueLongerThanAReadKeepsItsBytesUnlessEdited) {
  const std::string path = dir_.File("config.ini");
  std::string han;  // 1,050 × 汉: 2,100 bytes, cut inside the 1,024th
  for (int i = 0; i < 1050; ++i) han += "\xBA\xBA";
  const auto write = [&path](std::string_view key, const std::string& long_value) {
    auto stored = kPlain;
    for (const char* secret : {"SERVERIPL", "USERPASSL"}) {
      stored[secret] = test_support::Stored(kPlain.at(secret));
    }
    stored[std::string(key)] = long_value;
    test_support::WriteBytes(path, test_support::ConfigText(stored));
  };
  struct Long {
    const char* key;
    std::string stored;
  };
  for (const Long& value :
       {Long{"UNITNAME", han}, Long{"USERPASSL", test_support::Stored(std::string(1100, 'p'))}}) {
    SCOPED_TRACE(value.key);
    write(value.key, value.stored);
    FakeView view;
    FillFields(view);
    SaveFields(view);
    EXPECT_NE(Config().find(std::string(value.key) + "=" + value.stored + "\r\n"),
              std::string::npos);
  }

  write("UNITNAME", han);
  FillFields(view_);
  const std::u16string cut = view_.fields.at(Edit_dwmc);
  ASSERT_EQ(cut, text::ToUnicode(han.substr(0, 2047)));
  struct Edit {
    const char* name;
    std::u16string text;
    std::optional<std::string> saved;  // nothing: refused
  };
  const Edit edits[] = {
      {"first_character_deleted", cut.substr(1), std::nullopt},
      {"half_character_erased", cut.substr(0, cut.size() - 1), han.substr(0, 2046)},
      {"replaced", u"新单位", "\xD0\xC2\xB5\xA5\xCE\xBB"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const std::string before = Config();
    view_.Type(Edit_dwmc, edit.text);
    view_.messages.clear();
    if (!edit.saved) {
      try {
        SaveFields(view_);
        ADD_FAILURE() << "saved";
      } catch (const settings::ValueRefused& e) {
        EXPECT_EQ(e.rule(), settings::SaveRule::kCodePage936);
        EXPECT_EQ(e.key(), "UNITNAME");
        EXPECT_EQ(e.character(), u"");
      }
      EXPECT_TRUE(Config() == before) << "written";
      EXPECT_TRUE(view_.messages.empty());
      continue;
    }
    SaveFields(view_);
    EXPECT_EQ(test_support::LoadAll().values().at("UNITNAME"), *edit.saved);
  }
}

}  // namespace
}  // namespace storeconfig::form
