// Conversion between the code page 936 (GBK) bytes of config.ini and the
// Unicode text on screen. Lossless: a byte that is no valid code page 936
// text is carried as the code unit U+DC00 + byte and restored on the way
// back, so a value the operator leaves alone goes back byte for byte.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace codec {

// A character that code page 936 cannot hold.
class UnrepresentableCharacter : public std::runtime_error {
 public:
  explicit UnrepresentableCharacter(QString character)
      : std::runtime_error("character without a code page 936 form"),
        character_(std::move(character)) {}
  const QString& character() const { return character_; }

 private:
  QString character_;
};

QString ToUnicode(std::string_view bytes);

// Whether every byte of `bytes` is code page 936 text (nothing to escape).
bool IsCodePageText(std::string_view bytes);

// Throws UnrepresentableCharacter for the first character without a code
// page 936 form.
std::string ToCodePage(const QString& text);

// A message of the settings store: its own text is ASCII; file contents in
// it are code page 936 and a folder name is in the system's path encoding.
QString MessageToUnicode(std::string_view message);

}  // namespace codec
