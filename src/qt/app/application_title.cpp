/*
 * Gets the title by passing the program's path and its separator to form::ApplicationTitle.
 */
#include "qt/app/application_title.h"

#include <QCoreApplication>

#include "form/messages.h"
#include "qt/app/unicode.h"

namespace storeconfig::qt {

QString ApplicationTitleOf(const char* argv0) {
#ifdef _WIN32
  static_cast<void>(argv0);
  // Qt reports forward slashes, and needs its application object first: Application declares qt_
  // before title_.
  const QString file =
      QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
  return ToQString(form::ApplicationTitle(FromQString(file), u'\\'));
#else
  // argv0 is null when argc is 0.
  const QString file = QString::fromLocal8Bit(argv0 ? argv0 : "");
  return ToQString(form::ApplicationTitle(FromQString(file), u'/'));
#endif
}

}  // namespace storeconfig::qt
