#include "qt/app/error_display.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "form/messages.h"
#include "qt/app/fixed_window.h"
#include "qt/app/unicode.h"
#include "qt/app/window_font.h"

namespace storeconfig::qt {
namespace {

// Runs a box; afterwards the window that was active before is active again,
// with the focus where it was.
void RunModal(QDialog& box) {
  QPointer<QWidget> previous = QApplication::activeWindow();
  box.exec();
  if (previous != nullptr && previous->isVisible()) previous->activateWindow();
}

// A box takes the window's font, and is wide enough that a window
// manager's title bar shows its caption whole: the caption's width and room
// for the bar's icon and buttons.
void FitCaption(QDialog& box, QGridLayout* grid, QBoxLayout* column) {
  box.setFont(WindowFont());
  const QFontMetrics metrics(QApplication::font());
  const int room = 5 * std::max(metrics.height(), 16);
  const int width = metrics.horizontalAdvance(box.windowTitle()) + room;
  auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  if (grid != nullptr) grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
  if (column != nullptr) column->addItem(spacer);
}

void CentreOnScreen(QWidget& box) {
  box.adjustSize();
  CentreOnScreenByFrame(box);
}

}  // namespace

void ShowErrorBox(const QString& title, const QString& message) {
  QMessageBox box(QMessageBox::Critical, title, ToQString(form::ErrorBoxText(FromQString(message))),
                  QMessageBox::Ok);
  MakeFixed(box);
  box.setTextFormat(Qt::PlainText);  // a message is never markup
  box.button(QMessageBox::Ok)->setIcon(QIcon());
  box.setWindowModality(Qt::ApplicationModal);
  FitCaption(box, qobject_cast<QGridLayout*>(box.layout()), nullptr);
  CentreOnScreen(box);
  RunModal(box);
}

void ShowMessageBox(const QString& title, const QString& text) {
  QDialog box;
  box.setWindowTitle(title);
  MakeFixed(box);
  box.setWindowModality(Qt::ApplicationModal);

  auto* label = new QLabel(text, &box);
  label->setObjectName(QStringLiteral("text"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    label->setMaximumWidth(screen->geometry().width() / 2);
  }
  // The natural width of the text, up to the limit, rather than a guess.
  label->setMinimumWidth(
      std::min(label->maximumWidth(), label->fontMetrics().boundingRect(text).width() + 1));

  auto* buttons = new QDialogButtonBox(Qt::Horizontal, &box);
  buttons->setCenterButtons(true);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);  // Enter; Esc and the close box reject, which closes too
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);

  auto* layout = new QVBoxLayout(&box);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(label);
  layout->addWidget(buttons);
  FitCaption(box, nullptr, layout);

  CentreOnScreen(box);
  RunModal(box);
}

int ReportFatalError(const QString& title, const std::exception_ptr& failure) {
  const QString message = ToQString(form::OperatorMessage(failure));
  std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(message));
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    ShowErrorBox(title, message);
  }
  return 1;
}

}  // namespace storeconfig::qt
