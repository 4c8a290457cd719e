// What the window's handlers do, over the little a window must offer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "form/description.h"

namespace storeconfig::form {

// A window built from the description, as the handlers see it.
class FormView {
 public:
  virtual std::u16string FieldText(ControlId field) const = 0;
  virtual void SetFieldText(ControlId field, std::u16string_view text) = 0;
  // The application's plain message box; returns once it was closed.
  virtual void ShowMessage(std::u16string_view text) = 0;

 protected:
  ~FormView() = default;

 private:
  friend void FillFields(FormView& view);
  friend void SaveFields(FormView& view);
  // Each field as the load left it.
  struct Loaded {
    std::u16string text;  // what the field held then
    // The setting's whole value as the file held it, where the load found
    // it whole and put it in the field.
    std::optional<std::string> whole;
  };
  std::array<Loaded, kControlCount> loaded_{};
};

// The text of the plain message box after a save.
inline constexpr std::u16string_view kSavedMessage = u"保存成功!";

// FormCreate: fills the field of each setting that LoadSettings hands
// over. Its failure is raised after the last value it could hand over.
void FillFields(FormView& view);

// BitBtn1Click: saves the six through SaveSettings and confirms with
// kSavedMessage. A field counts as edited when its text differs from what
// the load left in it. An edited field's text is checked, and one that
// config.ini cannot hold is refused before anything is written. A field
// left as the load left it saves the value the load read, where it read it
// whole; where it did not (no file, no such key, a value longer than a read
// gives back, a damaged one, a file that could not be read), its key keeps
// what the file holds at the moment of the save.
void SaveFields(FormView& view);

}  // namespace storeconfig::form
