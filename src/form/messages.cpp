/*
 * Turns a caught failure into the text of a message box, and a program path into the application's
 * title. OperatorMessage picks the wording by the exception's type and leaves refused values to
 * RefusalMessage, which finds the field's label through the window's description. ErrorBoxText and
 * ApplicationTitle work on plain text and share no state with it.
 */
#include "form/messages.h"

#include "encodings/converter.h"
#include "form/description.h"
#include "settings/value_rules.h"
#include "text/code_page_text.h"

namespace storeconfig::form {
namespace {

std::u16string Quoted(std::u16string_view text) { return u"“" + std::u16string(text) + u"”"; }

std::u16string RefusalMessage(const settings::ValueRefused& refusal) {
  // Checked first because FieldFor throws for a key that no field shows.
  if (settings::FindSetting(refusal.key()) == nullptr) {
    return text::MessageToUnicode(refusal.what());
  }
  const std::u16string label = Quoted(LabelOf(FieldFor(refusal.key())).caption);
  switch (refusal.rule()) {
    case settings::SaveRule::kOneLine:
      return label + u"中有换行符，不能保存到 config.ini";
    case settings::SaveRule::kReadLimit:
      return label + u"中的文字太长，不能保存到 config.ini";
    case settings::SaveRule::kCodePage936:
      break;
  }
  // The character is empty where the text ends inside a double-byte character, so there is nothing
  // to quote.
  if (refusal.character().empty()) return label + u"中有不能保存到 config.ini 的字符";
  return label + u"中的字符" + Quoted(refusal.character()) + u"不能保存到 config.ini";
}

}  // namespace

std::u16string OperatorMessage(const std::exception_ptr& failure) {
  try {
    // Rethrowing is how the type behind the pointer is recovered; `failure` must not be null.
    std::rethrow_exception(failure);
  } catch (const settings::ValueRefused& e) {
    return RefusalMessage(e);
  } catch (const std::exception& e) {
    return text::MessageToUnicode(e.what());
  } catch (...) {
    return text::MessageToUnicode(storeconfig::kUnknownFailure);
  }
}

std::u16string ErrorBoxText(std::u16string_view message) {
  std::u16string text(message);
  // The comparison is by code unit: "memory" gains a stop, while a text ending in "!" (U+0021) or
  // "." stays as it is.
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

std::u16string ApplicationTitle(std::u16string_view program_file, char16_t separator) {
  const std::size_t slash = program_file.rfind(separator);
  std::u16string_view name =
      slash == std::u16string_view::npos ? program_file : program_file.substr(slash + 1);
  // With '/' as separator, "/opt/STORE.Setup.exe" is "STORE.Setup.exe" here, is cut to "STORE" and
  // ends as "Store". Without a full stop, find gives npos and the whole name stays.
  name = name.substr(0, name.find(u'.'));
  // A name such as ".exe" is empty by now, and front() needs a character.
  if (name.empty()) return {};
  std::u16string title(1, name.front());
  return title.append(encodings::ToLower(name.substr(1)));
}

}  // namespace storeconfig::form
