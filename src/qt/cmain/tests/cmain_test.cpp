#include "qt/cmain/cmain.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <string>

#include "form/description.h"
#include "platform/file_io.h"
#include "qt/app/application.h"
#include "qt/app/tests/modal_watch.h"
#include "qt/cmain/bevel.h"
#include "settings/settings.h"
#include "test_support/test_support.h"
#include "test_support/window_layout.h"

using namespace storeconfig;

using qt::testing::Box;
using qt::testing::ModalWatch;

namespace {

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

using test_support::Stored;

// A config.ini in code page 936: 单位 / 门店 7.
std::string GoodConfig(
    const std::string& server = Stored(test_support::kSampleSettings.at("SERVERIPL"))) {
  test_support::Values stored = test_support::kSampleSettings;
  stored["SERVERIPL"] = server;
  stored["USERPASSL"] = Stored(stored.at("USERPASSL"));
  return test_support::ConfigText(stored);
}

test_support::Values LoadedSettings() { return test_support::LoadAll().values(); }

// The keys of `expected` that a load of config.ini finds otherwise, by name.
QString KeysLoadedOtherwise(const test_support::Values& expected) {
  const test_support::Values loaded = LoadedSettings();
  QStringList keys;
  for (const auto& [key, value] : expected) {
    const auto found = loaded.find(key);
    if (found == loaded.end() || found->second != value) keys << QString::fromStdString(key);
  }
  return keys.join(u' ');
}

// Types text the way a keyboard does, one key event per character.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace

class CmainTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString config_;
  Tfmain* window_ = nullptr;

  // A window created the way the start-up creates it: built, then its
  // creation handler under the error display. Returns the boxes it showed.
  std::vector<Box> Open() {
    delete window_;
    ModalWatch watch;
    window_ = new Tfmain();
    qt::RunHandler(window_, [this] { window_->FormCreate(window_); });
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_)) qWarning("window not active");
    return watch.boxes();
  }

  QString Field(const char* name) { return window_->findChild<QLineEdit*>(name)->text(); }

  std::vector<Box> Save(ModalWatch::Close close = ModalWatch::Close::kEnter) {
    ModalWatch watch(close);
    window_->BitBtn1->click();
    return watch.boxes();
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path()));
    config_ = dir_.filePath(QStringLiteral("config.ini"));
    QFile::remove(config_);
  }
  void cleanup() {
    delete window_;
    window_ = nullptr;
    QFile::setPermissions(config_, QFile::ReadOwner | QFile::WriteOwner);
    QDir(config_).removeRecursively();
    QFile::remove(config_);
  }

  // The fifteen controls: names, kinds, order of creation, pixels.
  void layout() {
    Open();
    // Kinds of control as Qt has them.
    const auto kind = [](form::Kind k) {
      switch (k) {
        case form::Kind::kLabel:
          return "QLabel";
        case form::Kind::kLine:
          return "Bevel";
        case form::Kind::kField:
          return "QLineEdit";
        case form::Kind::kButton:
          break;
      }
      return "QPushButton";
    };
    QList<QWidget*> children;
    for (QObject* child : window_->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) children << widget;
    }
    QCOMPARE(children.size(), 15);
    for (const form::Control& c : form::kControls) {
      QWidget* w = children[static_cast<qsizetype>(c.id)];
      // Where the window's description puts the control, not where the
      // table the window is built from says.
      const test_support::LayoutRect& d = test_support::kWindowLayout[c.id];
      const QRect geometry(d.left, d.top, d.width, d.height);
      QCOMPARE(w->objectName(), QString::fromUtf8(d.name.data(), qsizetype(d.name.size())));
      QCOMPARE(QString(w->metaObject()->className()), QString(kind(c.kind)));
      QCOMPARE(w->font(), window_->font());
      if (c.kind == form::Kind::kLabel) {
        // Labels take the size of their text; their position stays.
        QCOMPARE(w->pos(), geometry.topLeft());
        QCOMPARE(w->size(), w->sizeHint());
        QVERIFY(w->focusPolicy() == Qt::NoFocus);
        QCOMPARE(static_cast<QLabel*>(w)->text(),
                 QString::fromStdU16String(std::u16string(c.caption)));
      } else {
        QCOMPARE(w->geometry(), geometry);
      }
    }
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("系统配置"));
    const QSize client(test_support::kLayoutClientWidth, test_support::kLayoutClientHeight);
    QCOMPARE(window_->size(), client);
    QCOMPARE(window_->minimumSize(), client);
    QCOMPARE(window_->maximumSize(), client);
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(qobject_cast<QDialog*>(window_) == nullptr);
    QCOMPARE(window_->font().pixelSize(), 13);
    QCOMPARE(window_->Label1->text(), QString::fromUtf8("单位名称"));
    QCOMPARE(window_->Edit_ipdz1->text(), QString::fromUtf8("IP地址"));
    QCOMPARE(window_->BitBtn1->text(), QString::fromUtf8("保存"));
    QCOMPARE(window_->BitBtn2->text(), QString::fromUtf8("关闭"));
    QVERIFY(!window_->BitBtn1->isDefault() && !window_->BitBtn2->isDefault());
  }

  // On a screen of other than 96 dpi the whole layout, font included, is
  // scaled by dpi / 96 (run again with QT_SCALE_FACTOR=1.5 by the build).
  void scales_with_the_screen() {
    Open();
    const qreal ratio = window_->devicePixelRatioF();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
      QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    const QPixmap picture = window_->grab();
    QCOMPARE(picture.size(), QSize(qRound(321 * ratio), qRound(222 * ratio)));
    const QFontMetricsF metrics(window_->font(), window_);
    QCOMPARE(qRound(metrics.height()), 13);  // in layout pixels, whatever the ratio
    QCOMPARE(window_->Label1->width(), qRound(metrics.horizontalAdvance(window_->Label1->text())));
  }

  // The etched line: top row in the shadow colour, bottom row in the highlight colour.
  void bevel_is_an_etched_line() {
    Open();
    const QImage image = window_->grab().toImage();
    const QPalette palette = window_->Bevel1->palette();
    // The last pixel of the top row belongs to the lowered box's right edge.
    for (int x : {0, 160, 319}) {
      QCOMPARE(image.pixel(x, 64), palette.color(QPalette::Dark).rgb());
      QCOMPARE(image.pixel(x, 65), palette.color(QPalette::Light).rgb());
    }
  }

  void placed_once_in_the_centre() {
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window_->frameGeometry().size();
    QCOMPARE(window_->frameGeometry().topLeft(),
             QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    window_->move(10, 20);
    window_->hide();
    window_->show();
    QCOMPARE(window_->pos(), QPoint(10, 20));
  }

  void fields_show_the_loaded_settings() {
    WriteFile(config_, GoodConfig());
    QCOMPARE(Open().size(), 0u);
    QCOMPARE(Field("Edit_dwmc"), QString::fromUtf8("单位"));
    QCOMPARE(Field("Edit_mdmc"), QString::fromUtf8("门店 7"));
    QCOMPARE(Field("Edit_ipdz"), QString("192.0.2.5"));
    QCOMPARE(Field("Edit_sjk"), QString("pos"));
    QCOMPARE(Field("Edit_yhm"), QString("sa"));
    QCOMPARE(Field("Edit_yzm"), QString("pw"));
    // Masked: one "#" per character on screen, the clear text inside.
    QCOMPARE(window_->Edit_ipdz->displayText(), QString("#########"));
    QCOMPARE(window_->Edit_yzm->displayText(), QString("##"));
    QCOMPARE(window_->Edit_sjk->displayText(), QString("pos"));
    // The first field has the focus, its text selected.
    QCOMPARE(QApplication::focusWidget(), window_->Edit_dwmc);
    QCOMPARE(window_->Edit_dwmc->selectedText(), QString::fromUtf8("单位"));
  }

  void first_start_without_config_ini() {
    const std::vector<Box> boxes = Open();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("'$' is not a valid integer value."));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, qt::application->Title());
    for (const char* field :
         {"Edit_dwmc", "Edit_mdmc", "Edit_ipdz", "Edit_sjk", "Edit_yhm", "Edit_yzm"}) {
      QCOMPARE(Field(field), QString());
    }
    QVERIFY(window_->isVisible());
    QVERIFY(!QFile::exists(config_));

    const std::vector<Box> saved = Save();
    QCOMPARE(saved.size(), 1u);
    QCOMPARE(saved[0].text, QString::fromUtf8("保存成功!"));
    QCOMPARE(saved[0].icon, QMessageBox::NoIcon);
    QVERIFY(QFile::exists(config_));
    QCOMPARE(LoadedSettings().size(), 6u);
  }

  // A start that read no value: a field left as the load left it keeps what
  // the file holds by the save, here what store IT set in the meantime;
  // typing into a field and erasing it again is no edit.
  void a_start_that_read_nothing_keeps_what_it_set_meanwhile_data() {
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("first_start") << false;
    QTest::newRow("unreadable_start") << true;  // a folder where the file should be
  }
  void a_start_that_read_nothing_keeps_what_it_set_meanwhile() {
    QFETCH(bool, unreadable);
    if (unreadable) QVERIFY(QDir().mkpath(config_));
    QCOMPARE(Open().size(), 1u);
    if (unreadable) QVERIFY(QDir().rmdir(config_));
    settings::SetSettings(settings::ConfigFilePath(), test_support::kItSettings);
    Type(window_->Edit_mdmc, QString::fromUtf8("新店"));
    Type(window_->Edit_sjk, QStringLiteral("x"));
    QTest::keyClick(window_->Edit_sjk, Qt::Key_Backspace);
    QCOMPARE(Field("Edit_sjk"), QString());
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString::fromUtf8("保存成功!"));
    auto expected = test_support::kItSettings;
    expected["STORENAME"] = "\xD0\xC2\xB5\xEA";
    QCOMPARE(KeysLoadedOtherwise(expected), QString());
  }

  // A value longer than a read gives back reaches its field cut, inside a
  // double-byte character: saved as the load left it, the file keeps all its
  // bytes; edited so that it still ends inside that character, it is refused.
  void a_value_longer_than_a_read_keeps_its_bytes() {
    std::string han;  // 1,050 × 汉
    for (int i = 0; i < 1050; ++i) han += "\xBA\xBA";
    std::string config = GoodConfig();
    config.replace(config.find("\xB5\xA5\xCE\xBB"), 4, han);
    WriteFile(config_, config);
    QCOMPARE(Open().size(), 0u);
    QCOMPARE(window_->Edit_dwmc->text().size(), 1024);
    QCOMPARE(Save().size(), 1u);
    const std::string saved = ReadFile(config_);
    QVERIFY(saved.find("\r\nUNITNAME=" + han + "\r\n") != std::string::npos);
    QTest::keyClick(window_->Edit_dwmc, Qt::Key_Home);
    QTest::keyClick(window_->Edit_dwmc, Qt::Key_Delete);
    QCOMPARE(window_->Edit_dwmc->text().size(), 1023);
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString::fromUtf8("“单位名称”中有不能保存到 config.ini 的字符."));
    QVERIFY2(ReadFile(config_) == saved, "written");
  }

  // Every value that loads reaches its field, so that a save keeps it.
  void bad_address_leaves_only_its_field_empty() {
    WriteFile(config_, GoodConfig(std::string(settings::kValueMarker) + "ZZ"));
    const std::vector<Box> boxes = Open();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString("'$ZZ' is not a valid integer value."));
    QCOMPARE(Field("Edit_ipdz"), QString());
    QCOMPARE(Field("Edit_sjk"), QString("pos"));
    QCOMPARE(Field("Edit_yhm"), QString("sa"));
    QCOMPARE(Field("Edit_yzm"), QString("pw"));
    QCOMPARE(Field("Edit_dwmc"), QString::fromUtf8("单位"));
  }

  void save_writes_the_typed_text() {
    WriteFile(config_, GoodConfig());
    Open();
    for (QLineEdit* field : window_->findChildren<QLineEdit*>()) field->clear();
    Type(window_->Edit_dwmc, QString::fromUtf8("  华东区 "));
    Type(window_->Edit_mdmc, QString::fromUtf8("南京路店"));
    Type(window_->Edit_ipdz, QString("192.0.2.109"));
    Type(window_->Edit_sjk, QString("shop"));
    Type(window_->Edit_yhm, QString::fromUtf8("店长"));
    Type(window_->Edit_yzm, QString::fromUtf8("密码 1"));
    QCOMPARE(window_->Edit_yzm->displayText(), QString("####"));
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, QString::fromUtf8("保存成功!"));
    // The fields keep what was typed; the file holds it trimmed, in code page 936.
    QCOMPARE(Field("Edit_dwmc"), QString::fromUtf8("  华东区 "));
    const auto loaded = LoadedSettings();
    QCOMPARE(loaded.at("UNITNAME"), std::string("\xBB\xAA\xB6\xAB\xC7\xF8"));
    QCOMPARE(loaded.at("SERVERIPL"), std::string("192.0.2.109"));
    QCOMPARE(loaded.at("USERPASSL"), std::string("\xC3\xDC\xC2\xEB 1"));
    QVERIFY(ReadFile(config_).find("192.0.2.109") == std::string::npos);
    // A second save confirms again and writes all six keys again.
    QCOMPARE(Save(ModalWatch::Close::kEscape).size(), 1u);
    QCOMPARE(LoadedSettings(), loaded);
  }

  // Bytes that are no code page 936 text go back as they came.
  void save_keeps_bytes_the_code_page_cannot_show() {
    const std::string odd = "\x81\x30\xFF\xB5";
    std::string config = GoodConfig();
    config.replace(config.find("\xB5\xA5\xCE\xBB"), 4, odd);
    WriteFile(config_, config);
    Open();
    QCOMPARE(Save().size(), 1u);
    QCOMPARE(LoadedSettings().at("UNITNAME"), odd);
  }

  void unsavable_characters_write_nothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("emoji") << "Edit_mdmc" << QString::fromUtf8("店\xF0\x9F\x98\x80")
                           << QString::fromUtf8(
                                  "“门店名称”中的字符“\xF0\x9F\x98\x80”不能保存到 config.ini.");
    QTest::newRow("masked_field_hides_it")
        << "Edit_yzm" << QString::fromUtf8("p\xF0\x9F\x98\x80")
        << QString::fromUtf8("“验证码”中有不能保存到 config.ini 的字符.");
    QTest::newRow("line_break") << "Edit_sjk" << QString("a\nb")
                                << QString::fromUtf8("“数据库”中有换行符，不能保存到 config.ini.");
  }
  void unsavable_characters_write_nothing() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    WriteFile(config_, GoodConfig());
    const std::string before = ReadFile(config_);
    Open();
    window_->findChild<QLineEdit*>(field)->setText(text);
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].text, message);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ReadFile(config_), before);
    QCOMPARE(Field(field.toUtf8().constData()), text);
  }

  // A write the system refuses shows the error box, never "保存成功!".
  void refused_write() {
    QVERIFY(QDir().mkpath(config_));  // a folder where the file should be
    Open();
    window_->Edit_sjk->setText(QStringLiteral("db"));
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    // The save could not read what it must keep.
    QCOMPARE(boxes[0].text, QString("Unable to read ") + QDir::currentPath() +
                                QString("/config.ini: it is not a regular file."));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(Field("Edit_sjk"), QString("db"));
    QVERIFY(window_->isVisible());
  }

  // Another program holds the store folder's lock, as any user who may
  // list the folder can: the save fails as a refused write does, once the
  // lock's wait is over, and the window stays as it was; once the lock is
  // released, the save goes through.
  void lock_held_by_another_program() {
    WriteFile(config_, GoodConfig());
    const std::string before = ReadFile(config_);
    Open();
    window_->Edit_sjk->setText(QStringLiteral("db"));
    test_support::FolderLockHolder holder(QFile::encodeName(dir_.path()).toStdString());
    QVERIFY(holder.held());
    const std::vector<Box> boxes = Save();
    QCOMPARE(boxes.size(), 1u);
    const QString comm = QString::fromStdString(test_support::ReadBytes("/proc/self/comm"));
    QCOMPARE(boxes[0].text,
             QString("Unable to write to ") + QDir::currentPath() +
                 QString("/config.ini: another program (%1, pid %2) holds the store folder's "
                         "lock; waited %3 seconds for it.")
                     .arg(comm.trimmed())
                     .arg(holder.pid())
                     .arg(platform::kLockWait / std::chrono::seconds(1)));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(ReadFile(config_), before);
    QCOMPARE(Field("Edit_sjk"), QString("db"));
    QVERIFY(window_->isVisible());

    holder.Release();
    const std::vector<Box> saved = Save();
    QCOMPARE(saved.size(), 1u);
    QCOMPARE(saved[0].text, QString::fromUtf8("保存成功!"));
    QCOMPARE(LoadedSettings().at("DATABASEL"), std::string("db"));
  }

  void tab_order_cycles() {
    Open();
    const QList<QWidget*> order = {window_->Edit_dwmc, window_->Edit_mdmc, window_->Edit_ipdz,
                                   window_->Edit_sjk,  window_->Edit_yhm,  window_->Edit_yzm,
                                   window_->BitBtn1,   window_->BitBtn2,   window_->Edit_dwmc};
    window_->Edit_dwmc->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }
  }

  // A field reached by the keyboard has its whole text selected.
  void tab_selects_the_whole_text() {
    WriteFile(config_, GoodConfig());
    Open();
    QTest::keyClick(window_->Edit_dwmc, Qt::Key_Tab);
    QCOMPARE(window_->Edit_mdmc->selectedText(), QString::fromUtf8("门店 7"));
  }

  void arrow_keys_on_buttons() {
    Open();
    window_->BitBtn1->setFocus();
    QTest::keyClick(window_->BitBtn1, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), window_->BitBtn2);
    QTest::keyClick(window_->BitBtn2, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window_->Edit_dwmc);
    window_->BitBtn1->setFocus();
    QTest::keyClick(window_->BitBtn1, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), window_->Edit_yzm);
    window_->BitBtn2->setFocus();
    QTest::keyClick(window_->BitBtn2, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), window_->BitBtn1);
    // In a field the arrow keys move the caret.
    window_->Edit_sjk->setText(QStringLiteral("ab"));
    window_->Edit_sjk->setFocus();
    window_->Edit_sjk->setCursorPosition(2);
    QTest::keyClick(window_->Edit_sjk, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), window_->Edit_sjk);
    QCOMPARE(window_->Edit_sjk->cursorPosition(), 1);
  }

  void keys_that_save_and_keys_that_do_not_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saves");
    QTest::newRow("enter_in_field") << "Edit_sjk" << int(Qt::Key_Return) << false;
    QTest::newRow("keypad_enter_in_field") << "Edit_dwmc" << int(Qt::Key_Enter) << false;
    QTest::newRow("escape_in_field") << "Edit_yzm" << int(Qt::Key_Escape) << false;
    QTest::newRow("escape_on_save") << "BitBtn1" << int(Qt::Key_Escape) << false;
    QTest::newRow("enter_on_save") << "BitBtn1" << int(Qt::Key_Return) << true;
    QTest::newRow("space_on_save") << "BitBtn1" << int(Qt::Key_Space) << true;
  }
  void keys_that_save_and_keys_that_do_not() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, saves);
    Open();
    auto* target = window_->findChild<QWidget*>(focus);
    target->setFocus();
    ModalWatch watch;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
    QTest::qWait(50);
    QCOMPARE(watch.boxes().size(), saves ? 1u : 0u);
    QCOMPARE(QFile::exists(config_), saves);
    QVERIFY(window_->isVisible());
  }

  // After a box closes, the focus is where it was.
  void focus_returns_after_a_box() {
    WriteFile(config_, GoodConfig());
    Open();
    window_->BitBtn1->setFocus();
    ModalWatch watch;
    QTest::keyClick(window_->BitBtn1, Qt::Key_Return);
    QCOMPARE(watch.boxes().size(), 1u);
    QTRY_COMPARE(QApplication::focusWidget(), window_->BitBtn1);
  }

  // Closing asks nothing and leaves config.ini as it was.
  void close_paths_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("alt_f4") << "alt_f4";
    QTest::newRow("close_box") << "close_box";
  }
  void close_paths() {
    QFETCH(QString, how);
    WriteFile(config_, GoodConfig());
    const std::string before = ReadFile(config_);
    Open();
    window_->Edit_sjk->setText(QStringLiteral("changed"));
    ModalWatch watch;
    if (how == "button") {
      window_->BitBtn2->click();
    } else if (how == "alt_f4") {
      QTest::keyClick(window_->Edit_sjk, Qt::Key_F4, Qt::AltModifier);
    } else {
      window_->close();
    }
    QVERIFY(!window_->isVisible());
    QCOMPARE(watch.boxes().size(), 0u);
    QCOMPARE(ReadFile(config_), before);
  }

  // The first window created is the main window: closing it ends the loop, exit code 0.
  void main_window_close_ends_the_program() {
    WriteFile(config_, GoodConfig());
    {
      ModalWatch watch;
      qt::application->CreateForm(fmain);
      QCOMPARE(watch.boxes().size(), 0u);
    }
    QVERIFY(fmain != nullptr);
    QCOMPARE(fmain->Edit_sjk->text(), QString("pos"));
    QTimer::singleShot(100, [] { fmain->BitBtn2->click(); });
    QCOMPARE(qt::application->Run(), 0);
    QVERIFY(!fmain->isVisible());
    QTimer::singleShot(100, [] { fmain->close(); });
    QCOMPARE(qt::application->Run(), 0);
  }
};

int main(int argc, char* argv[]) {
  qt::Application application(argc, argv);
  CmainTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "cmain_test.moc"
