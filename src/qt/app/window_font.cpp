/*
 * Picks the first installed face in the order of form::kPreferredFaces, or form::kFallbackFace
 * when none is installed.
 */
#include "qt/app/window_font.h"

#include <QFontDatabase>
#include <QStringList>
#include <string_view>

#include "form/description.h"
#include "qt/app/unicode.h"

namespace storeconfig::qt {

QFont WindowFont() {
  const QStringList families = QFontDatabase::families();
  QString family = ToQString(form::kFallbackFace);
  for (std::u16string_view face : form::kPreferredFaces) {
    if (families.contains(ToQString(face))) {
      family = ToQString(face);
      break;
    }
  }
  QFont font(family);
  // Pixels, not points, so the height does not vary with the screen's logical dpi.
  font.setPixelSize(form::kFontHeight);
  return font;
}

}  // namespace storeconfig::qt
