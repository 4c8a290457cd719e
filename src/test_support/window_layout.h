// The window's fifteen controls where the window's description puts them,
// in the order of their creation: pixels at 96 dpi from the top-left corner
// of the client area. Written out here, and not taken from the form's own
// table, so that both windows' layout tests hold the form's table (and what
// each window builds from it) against the description itself: a rectangle
// moved by a pixel there fails them.
#pragma once

#include <array>
#include <string_view>

namespace storeconfig::test_support {

struct LayoutRect {
  std::string_view name;
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int kLayoutClientWidth = 321;
inline constexpr int kLayoutClientHeight = 222;

inline constexpr std::array<LayoutRect, 15> kWindowLayout = {{
    {"Label1", 9, 16, 52, 13},
    {"Label2", 8, 39, 52, 13},
    {"Bevel1", 0, 64, 321, 2},
    {"Edit_ipdz1", 20, 77, 40, 13},
    {"Edit_sjk1", 19, 100, 39, 13},
    {"Edit_yhm1", 19, 124, 39, 13},
    {"Edit_yzm1", 19, 149, 39, 13},
    {"Edit_dwmc", 62, 11, 235, 21},
    {"Edit_mdmc", 62, 35, 235, 21},
    {"Edit_ipdz", 62, 72, 235, 21},
    {"Edit_sjk", 62, 96, 235, 21},
    {"Edit_yhm", 62, 120, 235, 21},
    {"Edit_yzm", 62, 145, 235, 21},
    {"BitBtn1", 72, 176, 75, 25},
    {"BitBtn2", 176, 176, 75, 25},
}};

}  // namespace storeconfig::test_support
