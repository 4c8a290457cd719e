// The yardstick for the start-up benchmark: a bare Qt window showing one
// label in the window's font.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  QFont font(QFontDatabase::families().contains(QStringLiteral("SimSun"))
                 ? QStringLiteral("SimSun")
                 : QStringLiteral("AR PL UMing CN"));
  font.setPixelSize(13);
  window.setFont(font);
  window.setFixedSize(321, 222);
  QLabel label(QStringLiteral(u"单位名称"), &window);
  label.move(9, 16);
  window.show();
  return QApplication::exec();
}
