// Records and closes the modal boxes that a blocking call opens, for the
// window tests.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

namespace storeconfig::qt::testing {

struct Box {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool plain_text = false;  // shown as it stands, never as markup
  QStringList buttons;      // captions, in order
  QString default_button;   // caption of the default button
  Qt::WindowModality modality = Qt::NonModal;
  QPoint centre;  // of the frame, on the screen
  int width = 0;  // of the client area
  QString font_family;
};

// While it exists, every application-modal box that opens is recorded and
// then closed by `close`: Enter, Escape or the close box.
class ModalWatch {
 public:
  enum class Close { kEnter, kEscape, kCloseBox, kSpace };
  explicit ModalWatch(Close close = Close::kEnter);
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;

  const std::vector<Box>& boxes() const { return boxes_; }
  // Whether no box is open now.
  bool all_closed() const;

 private:
  void Poll();

  QTimer timer_;
  Close close_;
  QPointer<QWidget> open_;
  std::vector<Box> boxes_;
};

}  // namespace storeconfig::qt::testing
