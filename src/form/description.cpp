/*
 * Looks things up in the constant table kControls by scanning it from the top, and returns
 * references into that table, which stay valid for the whole run.
 */
#include "form/description.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace storeconfig::form {
namespace {

// A row left out of the table would be zero-filled with id 0, so it stops the build just as two
// swapped rows do.
constexpr bool IdsFollowTheTable() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    if (kControls[i].id != i) return false;
  }
  return true;
}
static_assert(IdsFollowTheTable(), "each control's id is its place in kControls");

}  // namespace

bool IsMasked(const Control& control) {
  if (control.kind != Kind::kField) return false;
  const settings::SettingInfo* setting = settings::FindSetting(control.key);
  return setting != nullptr && setting->secret;
}

const Control& FieldFor(std::string_view key) {
  for (const Control& control : kControls) {
    if (control.kind == Kind::kField && control.key == key) return control;
  }
  throw std::logic_error("no field shows " + std::string(key));
}

const Control& LabelOf(const Control& field) {
  for (const Control& control : kControls) {
    if (control.label_of == field.id) return control;
  }
  throw std::logic_error("no label for " + std::string(field.name));
}

std::array<ControlId, kTabStopCount> TabOrder() {
  std::array<ControlId, kTabStopCount> order{};
  for (const Control& control : kControls) {
    // Places must run from 0 without a gap: at() throws on a place past the end, but a skipped one
    // would leave id 0, Label1, in its slot.
    if (control.tab_order != kNoTabStop)
      order.at(static_cast<std::size_t>(control.tab_order)) = control.id;
  }
  return order;
}

}  // namespace storeconfig::form
