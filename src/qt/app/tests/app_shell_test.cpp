#include <QApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "platform/errors.h"
#include "qt/app/application.h"
#include "qt/app/error_display.h"
#include "qt/app/tests/modal_watch.h"
#include "qt/app/window_font.h"
#include "settings/value_rules.h"

using namespace storeconfig;

using qt::testing::Box;
using qt::testing::ModalWatch;

namespace {

// Wide enough that a title bar shows the caption whole beside its icon and
// its close button, and in the window's font.
bool ShowsItsCaption(const Box& box) {
  const QFontMetrics metrics(QApplication::font());
  return box.width >= metrics.horizontalAdvance(box.title) + 3 * metrics.height() &&
         box.font_family == qt::WindowFont().family();
}

// Centred to within the rounding of the two halves.
bool CentredOnScreen(const Box& box) {
  return (box.centre - QGuiApplication::primaryScreen()->geometry().center()).manhattanLength() <=
         4;
}

}  // namespace

class AppShellTest : public QObject {
  Q_OBJECT

 private slots:
  void main_icon() {
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 32, 48, 64, 128}) QVERIFY(sizes.contains(QSize(size, size)));
    const QImage image = QApplication::windowIcon().pixmap(QSize(128, 128)).toImage();
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);      // transparent corner
    QCOMPARE(image.pixelColor(64, 64).alpha(), 255);  // opaque tile
  }

  // The same five images in the Windows icon file, with their alpha channel.
  void windows_icon_file() {
    QImageReader reader(QStringLiteral(STORECONFIG_ICO));
    QCOMPARE(reader.imageCount(), 5);
    QList<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
      QVERIFY(reader.jumpToImage(i));
      const QImage image = reader.read();
      QCOMPARE(image.width(), image.height());
      QVERIFY(image.hasAlphaChannel());
      QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
      sizes << image.width();
    }
    QCOMPARE(sizes, (QList<int>{16, 32, 48, 64, 128}));
  }

  // Every failure that leaves a handler reaches the error box; the program goes on.
  void error_box() {
    ModalWatch watch;
    qt::RunHandler(nullptr,
                   [] { throw settings::EConvertError("'$' is not a valid integer value"); });
    qt::RunHandler(nullptr,
                   [] { throw settings::ValueRefused(settings::SaveRule::kOneLine, "DATABASEL"); });
    qt::RunHandler(nullptr, [] { throw std::runtime_error("<b>not markup</b>"); });
    QCOMPARE(watch.boxes().size(), 3u);
    QVERIFY(watch.all_closed());
    const Box& box = watch.boxes()[0];
    QCOMPARE(box.title, qt::application->Title());
    QCOMPARE(box.text, QString("'$' is not a valid integer value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QVERIFY(CentredOnScreen(box));
    QVERIFY(ShowsItsCaption(box));
    QCOMPARE(watch.boxes()[1].text,
             QString::fromUtf8("“数据库”中有换行符，不能保存到 config.ini."));
    QCOMPARE(watch.boxes()[2].text, QString("<b>not markup</b>."));
    QVERIFY(watch.boxes()[2].plain_text);
  }

  // Outside the creation handler and the loop: a box, and exit code 1.
  void fatal_error() {
    ModalWatch watch;
    const int code =
        qt::ReportFatalError(QStringLiteral("storeconfig"),
                             std::make_exception_ptr(std::runtime_error("out of memory")));
    QCOMPARE(code, 1);
    QCOMPARE(watch.boxes().size(), 1u);
    QCOMPARE(watch.boxes()[0].text, QString("out of memory."));
    QCOMPARE(watch.boxes()[0].icon, QMessageBox::Critical);
  }

  void message_box_data() {
    QTest::addColumn<int>("close");
    QTest::newRow("enter") << int(ModalWatch::Close::kEnter);
    QTest::newRow("escape") << int(ModalWatch::Close::kEscape);
    QTest::newRow("space_on_button") << int(ModalWatch::Close::kSpace);
    QTest::newRow("close_box") << int(ModalWatch::Close::kCloseBox);
  }
  void message_box() {
    QFETCH(int, close);
    ModalWatch watch(static_cast<ModalWatch::Close>(close));
    qt::application->ShowMessage(QString::fromUtf8("保存成功!"));
    QCOMPARE(watch.boxes().size(), 1u);
    QVERIFY(watch.all_closed());
    const Box& box = watch.boxes()[0];
    QCOMPARE(box.title, qt::application->Title());
    QCOMPARE(box.text, QString::fromUtf8("保存成功!"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.default_button, QString("OK"));
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QVERIFY(CentredOnScreen(box));
    QVERIFY(ShowsItsCaption(box));
  }

  // On a Chinese desktop (run with LC_ALL=zh_CN.UTF-8), Qt's own texts are
  // Chinese: the fields' editing menu and the error box's button, the
  // system's. The plain box keeps its "OK".
  void platform_texts_in_chinese() {
    if (QLocale().language() != QLocale::Chinese) QSKIP("run under a Chinese locale");
    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY2(menu->actions().first()->text().startsWith(QString::fromUtf8("撤消")),
             qUtf8Printable(menu->actions().first()->text()));
    ModalWatch watch;
    qt::RunHandler(nullptr, [] { throw std::runtime_error("x"); });
    qt::application->ShowMessage(QString::fromUtf8("保存成功!"));
    QCOMPARE(watch.boxes().size(), 2u);
    QCOMPARE(watch.boxes()[0].buttons, QStringList{QString::fromUtf8("确定")});
    QCOMPARE(watch.boxes()[1].buttons, QStringList{"OK"});
  }

  // A long text wraps at word boundaries to at most half the screen width.
  void message_box_wraps() {
    QWidget* seen = nullptr;
    int width = 0;
    QTimer::singleShot(50, [&] {
      seen = QApplication::activeModalWidget();
      if (seen != nullptr) {
        width = seen->findChild<QWidget*>(QStringLiteral("text"))->width();
        seen->close();
      }
    });
    qt::application->ShowMessage(QString("word ").repeated(200));
    QVERIFY(seen != nullptr);
    QVERIFY(width <= QGuiApplication::primaryScreen()->geometry().width() / 2);
    QVERIFY(width > 100);
  }
};

int main(int argc, char* argv[]) {
  qt::Application application(argc, argv);
  AppShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "app_shell_test.moc"
