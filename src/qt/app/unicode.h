// The one crossing between the core's UTF-16 text and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace storeconfig::qt {

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace storeconfig::qt
