#include "qt/cmain/cmain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <limits>

#include "qt/app/application.h"
#include "qt/app/fixed_window.h"
#include "qt/app/unicode.h"
#include "qt/app/window_font.h"
#include "qt/cmain/bevel.h"

using namespace storeconfig;

Tfmain* fmain = nullptr;

namespace {

// The look of the masked fields: one mask character for each character.
class MaskedFieldStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return form::kMaskCharacter;
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

QRect Geometry(const form::Rect& r) { return {r.left, r.top, r.width, r.height}; }

// To assistive technology the window is a dialog, named by its caption.
QAccessibleInterface* AccessibleWindow(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("Tfmain") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

}  // namespace

Tfmain::Tfmain(QWidget* parent) : QWidget(parent) {
  static const bool accessible_window = (QAccessible::installFactory(AccessibleWindow), true);
  static_cast<void>(accessible_window);
  setObjectName(QStringLiteral("Tfmain"));
  setWindowTitle(qt::ToQString(form::kCaption));
  qt::MakeFixed(*this);
  setFont(qt::WindowFont());
  setFixedSize(form::kClientWidth, form::kClientHeight);

  auto* masked_style = new MaskedFieldStyle;
  masked_style->setParent(this);
  for (const form::Control& control : form::kControls) {
    QWidget* widget = Create(control);
    widget->setObjectName(
        QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size())));
    widget->setGeometry(Geometry(control.rect));
    if (form::IsMasked(control)) widget->setStyle(masked_style);
    // Labels take the size of their text; their left edges stay.
    if (control.kind == form::Kind::kLabel) widget->adjustSize();
    controls_[control.id] = widget;
  }
  const auto label = [this](form::ControlId id) { return static_cast<QLabel*>(controls_[id]); };
  // Each field is named by its label, as a screen reader announces it. The
  // captions hold no "&": a buddy brings no access key.
  for (const form::Control& control : form::kControls) {
    if (control.label_of != form::kNoControl)
      label(control.id)->setBuddy(controls_[control.label_of]);
  }
  Label1 = label(form::Label1);
  Label2 = label(form::Label2);
  Edit_ipdz1 = label(form::Edit_ipdz1);
  Edit_sjk1 = label(form::Edit_sjk1);
  Edit_yhm1 = label(form::Edit_yhm1);
  Edit_yzm1 = label(form::Edit_yzm1);
  Bevel1 = static_cast<Bevel*>(controls_[form::Bevel1]);
  Edit_dwmc = Field(form::Edit_dwmc);
  Edit_mdmc = Field(form::Edit_mdmc);
  Edit_ipdz = Field(form::Edit_ipdz);
  Edit_sjk = Field(form::Edit_sjk);
  Edit_yhm = Field(form::Edit_yhm);
  Edit_yzm = Field(form::Edit_yzm);
  BitBtn1 = static_cast<QPushButton*>(controls_[form::BitBtn1]);
  BitBtn2 = static_cast<QPushButton*>(controls_[form::BitBtn2]);

  // Focus moves in the tab order of the description.
  const auto order = form::TabOrder();
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    setTabOrder(controls_[order[i]], controls_[order[i + 1]]);
  }

  connect(BitBtn1, &QPushButton::clicked, this,
          [this] { qt::RunHandler(BitBtn1, [this] { BitBtn1Click(BitBtn1); }); });
  connect(BitBtn2, &QPushButton::clicked, this,
          [this] { qt::RunHandler(BitBtn2, [this] { BitBtn2Click(BitBtn2); }); });
  for (QPushButton* button : {BitBtn1, BitBtn2}) button->installEventFilter(this);

  // Alt+F4 also where no window manager turns it into a close request.
  auto* close_shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(close_shortcut, &QShortcut::activated, this, &QWidget::close);
}

QWidget* Tfmain::Create(const form::Control& control) {
  const QString caption = qt::ToQString(control.caption);
  switch (control.kind) {
    case form::Kind::kLabel: {
      auto* label = new QLabel(caption, this);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case form::Kind::kLine:
      return new Bevel(this);
    case form::Kind::kField: {
      auto* field = new QLineEdit(this);
      // Text of any length: what config.ini cannot hold is refused on save, not cut here.
      field->setMaxLength(std::numeric_limits<int>::max());
      if (form::IsMasked(control)) field->setEchoMode(QLineEdit::Password);
      return field;
    }
    case form::Kind::kButton: {
      auto* button = new QPushButton(caption, this);
      button->setAutoDefault(true);  // Enter clicks the focused button; no button is default
      return button;
    }
  }
  return nullptr;
}

QLineEdit* Tfmain::Field(form::ControlId field) const {
  return static_cast<QLineEdit*>(controls_[field]);
}

std::u16string Tfmain::FieldText(form::ControlId field) const {
  return qt::FromQString(Field(field)->text());
}

void Tfmain::SetFieldText(form::ControlId field, std::u16string_view text) {
  Field(field)->setText(qt::ToQString(text));
}

void Tfmain::ShowMessage(std::u16string_view text) {
  qt::application->ShowMessage(qt::ToQString(text));
}

void Tfmain::FormCreate(QObject* /*sender*/) { form::FillFields(*this); }

void Tfmain::BitBtn2Click(QObject* /*sender*/) { close(); }

void Tfmain::BitBtn1Click(QObject* /*sender*/) { form::SaveFields(*this); }

void Tfmain::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    qt::CentreOnScreenByFrame(*this);
    Edit_dwmc->setFocus(Qt::TabFocusReason);
    Edit_dwmc->selectAll();
  }
  QWidget::showEvent(event);
}

// On a button the arrow keys move the focus along the tab order.
bool Tfmain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == BitBtn1 || watched == BitBtn2)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
          focusNextPrevChild(true);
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
