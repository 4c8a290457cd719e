// The configuration window "系统配置", described once for every toolkit that
// builds it: the window, its fifteen controls in the order of their
// creation, at their places in pixels at 96 dpi from the top-left corner
// of the client area, and the setting each field shows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "settings/settings_file.h"

namespace storeconfig::form {

inline constexpr std::u16string_view kCaption = u"系统配置";
inline constexpr int kClientWidth = 321;
inline constexpr int kClientHeight = 222;

// The layout is stated for this resolution and for a font whose text "0"
// is kFontHeight pixels high.
inline constexpr int kDesignDpi = 96;
inline constexpr int kFontHeight = 13;
// The window's font, every control's too: "宋体" (SimSun) where the system
// has it, otherwise a Ming face of the same metrics.
inline constexpr std::array<std::u16string_view, 2> kPreferredFaces = {u"宋体", u"SimSun"};
inline constexpr std::u16string_view kFallbackFace = u"AR PL UMing CN";

enum class Kind {
  kLabel,   // one line of text, sized to it; never takes the focus
  kLine,    // lowered box that shows as an etched line
  kField,   // single-line edit field, a tab stop
  kButton,  // push button, a tab stop; neither is default or cancel
};

// The controls, in the order of their creation.
enum ControlId : std::size_t {
  Label1,
  Label2,
  Bevel1,
  Edit_ipdz1,
  Edit_sjk1,
  Edit_yhm1,
  Edit_yzm1,
  Edit_dwmc,
  Edit_mdmc,
  Edit_ipdz,
  Edit_sjk,
  Edit_yhm,
  Edit_yzm,
  BitBtn1,
  BitBtn2,
  kControlCount
};

struct Rect {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int kNoTabStop = -1;
inline constexpr ControlId kNoControl = kControlCount;

struct Control {
  ControlId id;
  std::string_view name;
  Kind kind;
  std::u16string_view caption;
  Rect rect;
  int tab_order;         // kNoTabStop for labels and the line
  std::string_view key;  // fields: the setting shown; empty otherwise
  ControlId label_of;    // labels: their field; kNoControl otherwise
};

inline constexpr std::array<Control, kControlCount> kControls = {{
    {Label1, "Label1", Kind::kLabel, u"单位名称", {9, 16, 52, 13}, kNoTabStop, "", Edit_dwmc},
    {Label2, "Label2", Kind::kLabel, u"门店名称", {8, 39, 52, 13}, kNoTabStop, "", Edit_mdmc},
    {Bevel1, "Bevel1", Kind::kLine, u"", {0, 64, 321, 2}, kNoTabStop, "", kNoControl},
    {Edit_ipdz1,
     "Edit_ipdz1",
     Kind::kLabel,
     u"IP地址",
     {20, 77, 40, 13},
     kNoTabStop,
     "",
     Edit_ipdz},
    {Edit_sjk1, "Edit_sjk1", Kind::kLabel, u"数据库", {19, 100, 39, 13}, kNoTabStop, "", Edit_sjk},
    {Edit_yhm1, "Edit_yhm1", Kind::kLabel, u"用户名", {19, 124, 39, 13}, kNoTabStop, "", Edit_yhm},
    {Edit_yzm1, "Edit_yzm1", Kind::kLabel, u"验证码", {19, 149, 39, 13}, kNoTabStop, "", Edit_yzm},
    {Edit_dwmc, "Edit_dwmc", Kind::kField, u"", {62, 11, 235, 21}, 0, "UNITNAME", kNoControl},
    {Edit_mdmc, "Edit_mdmc", Kind::kField, u"", {62, 35, 235, 21}, 1, "STORENAME", kNoControl},
    {Edit_ipdz, "Edit_ipdz", Kind::kField, u"", {62, 72, 235, 21}, 2, "SERVERIPL", kNoControl},
    {Edit_sjk, "Edit_sjk", Kind::kField, u"", {62, 96, 235, 21}, 3, "DATABASEL", kNoControl},
    {Edit_yhm, "Edit_yhm", Kind::kField, u"", {62, 120, 235, 21}, 4, "USERIDSAL", kNoControl},
    {Edit_yzm, "Edit_yzm", Kind::kField, u"", {62, 145, 235, 21}, 5, "USERPASSL", kNoControl},
    {BitBtn1, "BitBtn1", Kind::kButton, u"保存", {72, 176, 75, 25}, 6, "", kNoControl},
    {BitBtn2, "BitBtn2", Kind::kButton, u"关闭", {176, 176, 75, 25}, 7, "", kNoControl},
}};

// A masked field shows one "#" for each character of the clear text it
// holds: the fields of the secret settings.
inline constexpr char16_t kMaskCharacter = u'#';
bool IsMasked(const Control& control);

// The field that shows `key`, and the label in front of a field.
const Control& FieldFor(std::string_view key);
const Control& LabelOf(const Control& field);

// How many controls take the focus: those with a place in the tab order.
inline constexpr std::size_t kTabStopCount = static_cast<std::size_t>(
    std::count_if(kControls.begin(), kControls.end(),
                  [](const Control& control) { return control.tab_order != kNoTabStop; }));

// The controls that take the focus, in tab order.
std::array<ControlId, kTabStopCount> TabOrder();

}  // namespace storeconfig::form
