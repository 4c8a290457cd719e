// The description's own rules: what any window built from it relies on.
#include "form/description.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_support/window_layout.h"

namespace storeconfig::form {
namespace {

// Strict comparisons let rectangles touch without overlapping: one ending at 32 and one starting
// at 32 are apart.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// The table both windows are built from is the window's description: each
// control's name and rectangle, in the order of creation.
TEST(Description, TheControlsStandWhereTheWindowsDescriptionPutsThem) {
  // A fatal check, because the loop indexes both tables with the same i.
  ASSERT_EQ(kControls.size(), test_support::kWindowLayout.size());
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const Control& c = kControls[i];
    const test_support::LayoutRect& expected = test_support::kWindowLayout[i];
    EXPECT_EQ(c.name, expected.name) << i;
    EXPECT_EQ(c.rect.left, expected.left) << c.name;
    EXPECT_EQ(c.rect.top, expected.top) << c.name;
    EXPECT_EQ(c.rect.width, expected.width) << c.name;
    EXPECT_EQ(c.rect.height, expected.height) << c.name;
  }
  EXPECT_EQ(kClientWidth, test_support::kLayoutClientWidth);
  EXPECT_EQ(kClientHeight, test_support::kLayoutClientHeight);
}

TEST(Description, ControlsStayApartInsideTheClientArea) {
  for (const Control& a : kControls) {
    EXPECT_GE(a.rect.left, 0) << a.name;
    EXPECT_GE(a.rect.top, 0) << a.name;
    // The right edge may equal the client width, as the line's does: 0 + 321 = 321.
    EXPECT_LE(a.rect.left + a.rect.width, kClientWidth) << a.name;
    EXPECT_LE(a.rect.top + a.rect.height, kClientHeight) << a.name;
    for (const Control& b : kControls) {
      // Takes each pair once and leaves out a control paired with itself, which would overlap.
      if (a.id < b.id) {
        EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.name << " " << b.name;
      }
    }
  }
  // The line spans the whole client width.
  EXPECT_EQ(kControls[Bevel1].rect.left, 0);
  EXPECT_EQ(kControls[Bevel1].rect.width, kClientWidth);
}

TEST(Description, EverySettingHasOneFieldWithItsLabel) {
  // Collects the keys seen so far. A failed insert reveals a key shown by two fields, and the size
  // check after the loop reveals a setting with no field.
  std::set<std::string_view> shown;
  for (const Control& control : kControls) {
    if (control.kind != Kind::kField) continue;
    // Fatal, because the masking check below dereferences the same lookup.
    ASSERT_NE(settings::FindSetting(control.key), nullptr) << control.name;
    EXPECT_TRUE(shown.insert(control.key).second) << control.key;
    const Control& label = LabelOf(control);
    EXPECT_EQ(label.kind, Kind::kLabel);
    // A field's label stands in front of it, on its line.
    EXPECT_LT(label.rect.left + label.rect.width, control.rect.left + 1) << control.name;
    // Together with the next check this asks that the two vertical spans meet: Label1 covers 16 to
    // 29, its field 11 to 32.
    EXPECT_GT(label.rect.top + label.rect.height, control.rect.top) << control.name;
    EXPECT_LT(label.rect.top, control.rect.top + control.rect.height) << control.name;
    EXPECT_EQ(IsMasked(control), settings::FindSetting(control.key)->secret) << control.name;
  }
  EXPECT_EQ(shown.size(), settings::kSettingTable.size());
  // Named outright because the check in the loop compares IsMasked with the same flag it is
  // computed from, and would still pass if a setting lost its secret mark.
  EXPECT_TRUE(IsMasked(FieldFor("SERVERIPL")));
  EXPECT_TRUE(IsMasked(FieldFor("USERPASSL")));
  EXPECT_FALSE(IsMasked(FieldFor("DATABASEL")));
}

TEST(Description, TabOrderRunsDownTheFieldsThenTheButtons) {
  // The literal 8 also pins kTabStopCount: with another count the two arrays differ in type and
  // the comparison does not compile.
  const std::array<ControlId, 8> expected = {Edit_dwmc, Edit_mdmc, Edit_ipdz, Edit_sjk,
                                             Edit_yhm,  Edit_yzm,  BitBtn1,   BitBtn2};
  EXPECT_EQ(TabOrder(), expected);
  for (const Control& control : kControls) {
    // Checked in both directions: a field or button without a place fails, and so does a label or
    // line that has one.
    const bool stop = control.kind == Kind::kField || control.kind == Kind::kButton;
    EXPECT_EQ(control.tab_order != kNoTabStop, stop) << control.name;
  }
}

// Toolkits commonly read "&" in a caption as the mark of an access key and do not draw it, so a
// caption holding one would look different from its text here.
TEST(Description, NoCaptionCarriesAnAccessKey) {
  for (const Control& control : kControls) {
    EXPECT_EQ(control.caption.find(u'&'), std::u16string_view::npos) << control.name;
  }
}

}  // namespace
}  // namespace storeconfig::form
