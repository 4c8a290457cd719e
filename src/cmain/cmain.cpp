/*
 * Builds the fixed-size settings window and carries six settings between its fields and
 * config.ini. Bindings() is the one table that ties a setting's key to its field and label;
 * loading looks fields up in it and saving walks it. Fields hold Unicode and the settings code
 * page 936 bytes, so text is converted on the way in and out. The constructor leaves the fields
 * unfilled: FormCreate loads them. Text that cannot be stored leaves the save as an app::Failure
 * before anything is written.
 */
#include "cmain/cmain.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "app/application.h"
#include "app/failure.h"
#include "codec/gbk_text.h"
#include "settings/settings.h"

// The constructor does not set this, so it is null until the window's creator assigns it.
Tfmain* fmain = nullptr;

namespace {

// "宋体" where it is installed; otherwise a Ming face of the same metrics.
QFont WindowFont() {
  const QStringList families = QFontDatabase::families();
  QString family = QStringLiteral("AR PL UMing CN");
  for (const QString& simsun : {QStringLiteral("SimSun"), QStringLiteral(u"宋体")}) {
    // The loop does not stop at a match: if both names are listed, "宋体" wins.
    if (families.contains(simsun)) family = simsun;
  }
  QFont font(family);
  font.setPixelSize(13);
  return font;
}

// The look of the masked fields: one "#" for each character.
class MaskedFieldStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '#';
    // No delay: a typed character is masked at once instead of showing briefly.
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

Tfmain::Tfmain(QWidget* parent) : QWidget(parent) {
  // Creates the widgets, so it must come before every use of a field, label or button below.
  setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Set before the labels are sized, since adjustSize measures their text in this font.
  setFont(WindowFont());
  auto* masked_style = new MaskedFieldStyle;
  // setStyle does not take ownership, so the window owns the style that both masked fields share.
  masked_style->setParent(this);
  for (QLineEdit* field : {Edit_ipdz, Edit_yzm}) field->setStyle(masked_style);
  setFixedSize(321, 222);
  // Labels take the size of their text; their left edges stay.
  for (QLabel* label : {Label1, Label2, Edit_ipdz1, Edit_sjk1, Edit_yhm1, Edit_yzm1}) {
    label->adjustSize();
  }

  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { app::RunHandler(BitBtn1, [this] { BitBtn1Click(BitBtn1); }); });
  connect(BitBtn2, &QPushButton::clicked, this,
          [this] { app::RunHandler(BitBtn2, [this] { BitBtn2Click(BitBtn2); }); });
  for (QPushButton* button : {BitBtn1, BitBtn2}) button->installEventFilter(this);

  // Alt+F4 also where no window manager turns it into a close request.
  auto* close_shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(close_shortcut, &QShortcut::activated, this, &QWidget::close);
}

// The order here decides which field a failed save names first. The keys are literals, so the
// views stay valid in the map that FieldsInCodePage returns.
std::array<Tfmain::Binding, 6> Tfmain::Bindings() const {
  return {{
      {"UNITNAME", Edit_dwmc, Label1},
      {"STORENAME", Edit_mdmc, Label2},
      {"SERVERIPL", Edit_ipdz, Edit_ipdz1},
      {"DATABASEL", Edit_sjk, Edit_sjk1},
      {"USERIDSAL", Edit_yhm, Edit_yhm1},
      {"USERPASSL", Edit_yzm, Edit_yzm1},
  }};
}

QLineEdit* Tfmain::FieldFor(std::string_view key) const {
  for (const Binding& binding : Bindings()) {
    if (binding.key == key) return binding.field;
  }
  throw std::logic_error("no field for " + std::string(key));
}

void Tfmain::FormCreate(QObject* /*sender*/) {
  // Each field is filled as its key arrives, so those already filled stay so if loading then
  // throws.
  settings::LoadSettings([this](std::string_view key, const std::string& text) {
    FieldFor(key)->setText(codec::ToUnicode(text));
  });
}

void Tfmain::BitBtn2Click(QObject* /*sender*/) { close(); }

// The six fields in code page 936, or the failure that names the first
// field that config.ini cannot hold.
std::map<std::string_view, std::string> Tfmain::FieldsInCodePage() const {
  std::map<std::string_view, std::string> bytes;
  for (const Binding& binding : Bindings()) {
    const QString text = binding.field->text();
    const QString caption = binding.label->text();
    // Checked apart from the conversion, because code page 936 can encode these three and
    // ToCodePage would let them through.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QChar(0))) {
      throw app::Failure(QStringLiteral(u"“%1”中有换行符，不能保存到 config.ini").arg(caption));
    }
    try {
      bytes[binding.key] = codec::ToCodePage(text);
    } catch (const codec::UnrepresentableCharacter& e) {
      // A masked field's characters are never shown.
      if (binding.field->echoMode() != QLineEdit::Normal) {
        throw app::Failure(QStringLiteral(u"“%1”中有不能保存到 config.ini 的字符").arg(caption));
      }
      throw app::Failure(
          QStringLiteral(u"“%1”中的字符“%2”不能保存到 config.ini").arg(caption, e.character()));
    }
  }
  return bytes;
}

void Tfmain::BitBtn1Click(QObject* /*sender*/) {
  // Nothing is written unless every field can be stored in config.ini.
  const std::map<std::string_view, std::string> bytes = FieldsInCodePage();
  // at() throws for a key that Bindings() lacks, so an unknown setting is not written as empty.
  settings::SaveSettings([&bytes](std::string_view key) { return bytes.at(key); });
  app::application->ShowMessage(QStringLiteral(u"保存成功!"));
}

void Tfmain::PlaceOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QSize outer = frameGeometry().size();
  const QRect area = screen->geometry();
  // Centres the window, frame included: a 321 by 222 frame on a 1024 by 768 screen goes to 351,
  // 273. A window larger than the screen starts at its top left corner, which keeps the title bar
  // in reach.
  move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
       area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void Tfmain::showEvent(QShowEvent* event) {
  // Only the first show places the window and picks the field; a later one keeps the user's
  // position and focus.
  if (!placed_) {
    placed_ = true;
    PlaceOnScreen();
    Edit_dwmc->setFocus(Qt::TabFocusReason);
    Edit_dwmc->selectAll();
  }
  QWidget::showEvent(event);
}

// On a button the arrow keys move the focus along the tab order.
bool Tfmain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == BitBtn1 || watched == BitBtn2)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrows from the keypad carry KeypadModifier; with Shift, Ctrl or Alt the key goes on to the
    // button.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
          focusNextPrevChild(true);
          // True ends the event here, so the button does not act on the arrow as well.
          return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
          focusNextPrevChild(false);
          return true;
        default:
          break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
