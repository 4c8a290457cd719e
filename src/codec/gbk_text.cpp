#include "codec/gbk_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "settings/code_page.h"

namespace codec {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF: lone low surrogates

QStringDecoder Decoder() { return QStringDecoder("GBK", QStringConverter::Flag::Stateless); }
QStringEncoder Encoder() { return QStringEncoder("GBK", QStringConverter::Flag::Stateless); }

bool IsEscape(QChar c) {
  return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

// The character `unit` (one or two bytes) as Unicode, or nothing when it
// does not come back to the same bytes.
bool DecodeExactly(QByteArrayView unit, QString& out) {
  QStringDecoder decoder = Decoder();
  const QString text = decoder.decode(unit);
  if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) return false;
  QStringEncoder encoder = Encoder();
  const QByteArray back = encoder.encode(text);
  if (encoder.hasError() || back != unit) return false;
  out += text;
  return true;
}

}  // namespace

QString ToUnicode(std::string_view bytes) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString whole;
  if (DecodeExactly(view, whole)) return whole;

  // Some bytes are no code page 936 text: go character by character.
  QString out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = settings::code_page::CharLength(bytes, i);
    if (!DecodeExactly(view.sliced(static_cast<qsizetype>(i), static_cast<qsizetype>(length)),
                       out)) {
      for (std::size_t k = 0; k < length; ++k) {
        const auto raw = static_cast<unsigned char>(bytes[i + k]);
        out += raw < 0x80 ? QChar(raw) : QChar(static_cast<char16_t>(kEscapeBase + raw));
      }
    }
    i += length;
  }
  return out;
}

bool IsCodePageText(std::string_view bytes) {
  for (QChar c : ToUnicode(bytes)) {
    if (IsEscape(c)) return false;
  }
  return true;
}

std::string ToCodePage(const QString& text) {
  bool plain = true;  // no escaped byte, no surrogate
  for (QChar c : text) plain = plain && !c.isSurrogate();
  if (plain) {
    QStringEncoder encoder = Encoder();
    const QByteArray bytes = encoder.encode(text);
    // Checked by the way back too: a best fit ("a" for "ä") would change the text.
    if (!encoder.hasError() && QString(Decoder().decode(bytes)) == text) return bytes.toStdString();
  }

  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  qsizetype i = 0;
  while (i < text.size()) {
    if (IsEscape(text[i])) {
      out += static_cast<char>(text[i].unicode() - kEscapeBase);
      ++i;
      continue;
    }
    // One character: a surrogate pair counts as one.
    const qsizetype length =
        (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    const QString character = text.mid(i, length);
    QStringEncoder encoder = Encoder();
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError() || text[i].isSurrogate() ||
        QString(Decoder().decode(bytes)) != character) {
      throw UnrepresentableCharacter(character);
    }
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    i += length;
  }
  return out;
}

QString MessageToUnicode(std::string_view message) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text =
      utf8.decode(QByteArrayView(message.data(), static_cast<qsizetype>(message.size())));
  if (!utf8.hasError()) return text;
  return ToUnicode(message);
}

}  // namespace codec
