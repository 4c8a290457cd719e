// What the window's handlers do, over the little a window must offer.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "form/description.h"

namespace form {

// A window built from the description, as the handlers see it.
class FormView {
 public:
  virtual std::u16string FieldText(ControlId field) const = 0;
  virtual void SetFieldText(ControlId field, std::u16string_view text) = 0;
  // Whether the operator has changed the field's text since the program
  // last set it (or since the window was made).
  virtual bool FieldEdited(ControlId field) const = 0;
  // The application's plain message box; returns once it was closed.
  virtual void ShowMessage(std::u16string_view text) = 0;

 protected:
  ~FormView() = default;

 private:
  friend void FillFields(FormView& view);
  friend void SaveFields(FormView& view);
  // The fields the load filled.
  std::array<bool, kControlCount> loaded_{};
};

// The text of the plain message box after a save.
inline constexpr std::u16string_view kSavedMessage = u"保存成功!";

// FormCreate: fills the field of each setting that LoadSettings hands
// over. Its failure is raised after the last value it could hand over.
void FillFields(FormView& view);

// BitBtn1Click: checks every field's text, saves the six through
// SaveSettings and confirms with kSavedMessage. A text that config.ini
// cannot hold is refused before anything is written. A field the load did
// not fill (the file could not be read, or its value was damaged) and the
// operator left alone is not saved: its key keeps what the file holds.
void SaveFields(FormView& view);

}  // namespace form
