#include "cli/terminal_text.h"

#include <QString>

#include "cli/usage_error.h"
#include "codec/gbk_text.h"

namespace cli {

std::string ToTerminal(std::string_view code_page_bytes) {
  return codec::ToUnicode(code_page_bytes).toStdString();
}

std::string MessageToTerminal(std::string_view message) {
  return codec::MessageToUnicode(message).toStdString();
}

std::string FromTerminal(std::string_view utf8, std::string_view key, bool secret) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  try {
    return codec::ToCodePage(text);
  } catch (const codec::UnrepresentableCharacter& e) {
    std::string message = std::string(key) + ": ";
    message += secret ? std::string("a character")
                      : "the character \"" + e.character().toStdString() + "\"";
    throw UsageError(message + " cannot be stored in config.ini (code page 936)");
  }
}

}  // namespace cli
