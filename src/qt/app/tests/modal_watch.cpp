/*
 * Answers modal boxes while the code that opened them is still blocked: the timer started in the
 * constructor keeps firing inside a box's nested event loop. Each tick looks at the active modal
 * widget, and one not seen before is marked, copied into boxes_ and then closed the way close_
 * says. The copy comes first because the widget may not outlive its closing.
 */
#include "qt/app/tests/modal_watch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace storeconfig::qt::testing {

ModalWatch::ModalWatch(Close close) : close_(close) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

bool ModalWatch::all_closed() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || !modal->isVisible();
}

void ModalWatch::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) {
    open_ = nullptr;
    return;
  }
  // Closing takes an event or two; a new box may take the old one's address.
  if (modal->property("watched").toBool()) return;
  modal->setProperty("watched", true);
  open_ = modal;

  Box box;
  box.title = modal->windowTitle();
  box.modality = modal->windowModality();
  box.centre = modal->frameGeometry().center();
  box.width = modal->width();
  box.font_family = modal->font().family();
  // A box that is not a QMessageBox is read through its child label named "text", and its icon
  // stays NoIcon.
  if (auto* message_box = qobject_cast<QMessageBox*>(modal)) {
    box.text = message_box->text();
    box.icon = message_box->icon();
    box.plain_text = message_box->textFormat() == Qt::PlainText;
  } else if (auto* label = modal->findChild<QLabel*>(QStringLiteral("text"))) {
    box.text = label->text();
    box.plain_text = label->textFormat() == Qt::PlainText;
  }
  for (QPushButton* button : modal->findChildren<QPushButton*>()) {
    box.buttons << button->text();
    if (button->isDefault()) box.default_button = button->text();
  }
  boxes_.push_back(box);

  switch (close_) {
    case Close::kEnter:
      QTest::keyClick(modal, Qt::Key_Return);
      break;
    case Close::kEscape:
      QTest::keyClick(modal, Qt::Key_Escape);
      break;
    case Close::kSpace:
      // Space presses the focused button, so it goes to the focus widget, not the box; with no
      // focus nothing is sent, and the marked box is not tried again.
      if (QWidget* focus = modal->focusWidget()) QTest::keyClick(focus, Qt::Key_Space);
      break;
    case Close::kCloseBox:
      modal->close();
      break;
  }
}

}  // namespace storeconfig::qt::testing
