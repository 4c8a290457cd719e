/*
 * Makes the application title from a path: ProgramFile gives the path with the system's own
 * separator, the one ApplicationTitle looks for.
 */
#include "app/application_title.h"

#include <QCoreApplication>

namespace app {

QString ApplicationTitle(const QString& program_file) {
#ifdef _WIN32
  const qsizetype slash = program_file.lastIndexOf(QLatin1Char('\\'));
#else
  const qsizetype slash = program_file.lastIndexOf(QLatin1Char('/'));
#endif
  QString name = program_file.mid(slash + 1);
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  // /opt/STORE.v2.bin becomes Store. With no separator the index is -1, so mid(0) keeps the whole
  // name.
  return name.left(1) + name.mid(1).toLower();
}

QString ProgramFile(const char* argv0) {
#ifdef _WIN32
  static_cast<void>(argv0);
  return QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
  return QString::fromLocal8Bit(argv0 ? argv0 : "");
#endif
}

}  // namespace app
