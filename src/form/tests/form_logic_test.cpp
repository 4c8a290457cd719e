// The handlers' logic over a window that only holds texts.
#include "form/form_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "settings/build_settings.h"
#include "settings/value_rules.h"
#include "test_support.h"

namespace form {
namespace {

using settings::testing::ReadBytes;

class FakeView : public FormView {
 public:
  std::u16string FieldText(ControlId field) const override {
    const auto it = fields.find(field);
    return it == fields.end() ? std::u16string() : it->second;
  }
  void SetFieldText(ControlId field, std::u16string_view text) override {
    fields[field] = std::u16string(text);
    set[field] = std::u16string(text);
  }
  // A field's text that the test put there differs from what the program set.
  bool FieldEdited(ControlId field) const override {
    const auto by_program = set.find(field);
    return FieldText(field) != (by_program == set.end() ? std::u16string() : by_program->second);
  }
  void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }

  std::map<ControlId, std::u16string> fields;
  std::map<ControlId, std::u16string> set;  // what the program last set
  std::vector<std::u16string> messages;
};

class FormLogic : public ::testing::Test {
 protected:
  std::string Config() const { return ReadBytes(dir_.File("config.ini")); }

  settings::testing::TempDir dir_;
  settings::testing::CurrentDir cwd_{dir_.path()};
  FakeView view_;
};

const settings::testing::Values& kPlain = settings::testing::kSampleSettings;

TEST_F(FormLogic, FillsEachFieldFromItsSetting) {
  settings::testing::WriteBytes(dir_.File("config.ini"),
                                settings::testing::ConfigWithPlainValues(kPlain));
  FillFields(view_);
  const std::map<ControlId, std::u16string> expected = {
      {Edit_dwmc, u"单位"}, {Edit_mdmc, u"门店 7"}, {Edit_ipdz, u"192.0.2.5"},
      {Edit_sjk, u"pos"},   {Edit_yhm, u"sa"},      {Edit_yzm, u"pw"}};
  EXPECT_EQ(view_.fields, expected);
}

TEST_F(FormLogic, AFailedLoadStillFillsWhatLoaded) {
  auto stored = kPlain;
  stored["SERVERIPL"] = std::string(settings::kValueMarker) + "ZZ";
  stored["USERPASSL"] = settings::testing::Stored("pw");
  settings::testing::WriteBytes(dir_.File("config.ini"), settings::testing::ConfigText(stored));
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
  const auto loaded = settings::testing::LoadAll();
  EXPECT_EQ(loaded.error, std::nullopt);
  EXPECT_EQ(loaded.values(),
            (settings::testing::Values{{"UNITNAME", "\xBB\xAA\xB6\xAB\xC7\xF8"},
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
  auto stored = settings::testing::Values{};
  for (const auto& [key, plain] : kPlain) {
    const bool secret = settings::FindSetting(key)->secret;
    stored[key] = secret ? settings::testing::Stored(plain) : plain;
  }
  const std::string damaged = std::string(settings::kValueMarker) + "ZZ";
  stored["SERVERIPL"] = damaged;
  settings::testing::WriteBytes(path, settings::testing::ConfigText(stored));
  EXPECT_THROW(FillFields(view_), settings::EConvertError);
  view_.fields[Edit_mdmc] = u"新店";
  SaveFields(view_);
  EXPECT_EQ(view_.messages, std::vector<std::u16string>{u"保存成功!"});
  EXPECT_NE(ReadBytes(path).find("\r\nSERVERIPL=" + damaged + "\r\n"), std::string::npos)
      << ReadBytes(path);
  auto loaded = settings::testing::LoadAll();
  auto expected = kPlain;
  expected.erase("SERVERIPL");
  expected["STORENAME"] = "\xD0\xC2\xB5\xEA";  // 新店
  EXPECT_EQ(loaded.values(), expected);
  // Typed into, the address is saved like any field.
  view_.fields[Edit_ipdz] = u"192.0.2.9";
  SaveFields(view_);
  EXPECT_EQ(settings::testing::LoadAll().values().at("SERVERIPL"), "192.0.2.9");

  // A file that could not be read at the start: nothing was handed over,
  // and what the file holds when the save reads it stays.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  FakeView other;
  EXPECT_THROW(FillFields(other), settings::EIniFileException);
  EXPECT_TRUE(other.fields.empty());
  other.fields[Edit_mdmc] = u"新店";
  // Still unreadable: the save is refused with the reason, nothing written.
  try {
    SaveFields(other);
    ADD_FAILURE() << "saved over a file it cannot read";
  } catch (const settings::EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ": it is not a regular file");
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(other.messages.empty());
  // Readable again by the time of the save.
  std::filesystem::remove(path);
  settings::testing::WriteBytes(path, settings::testing::ConfigWithPlainValues(kPlain));
  SaveFields(other);
  loaded = settings::testing::LoadAll();
  EXPECT_EQ(loaded.error, std::nullopt);
  expected = kPlain;
  expected["STORENAME"] = "\xD0\xC2\xB5\xEA";
  EXPECT_EQ(loaded.values(), expected);
}

TEST_F(FormLogic, ARefusedFieldWritesNothing) {
  const std::string before = settings::testing::ConfigWithPlainValues(kPlain);
  settings::testing::WriteBytes(dir_.File("config.ini"), before);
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
  settings::testing::WriteBytes(dir_.File("config.ini"),
                                settings::testing::ConfigWithPlainValues(plain));
  FillFields(view_);
  SaveFields(view_);
  EXPECT_EQ(settings::testing::LoadAll().values().at("UNITNAME"), "\x81\x30\xFF\xB5");
}

}  // namespace
}  // namespace form
