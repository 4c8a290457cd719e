#include "qt/app/fixed_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace storeconfig::qt {
namespace {

constexpr Qt::WindowStates kNotFixed =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

class KeepFixed : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      QPointer<QWidget> window = static_cast<QWidget*>(watched);
      if ((window->windowState() & kNotFixed) != 0) {
        // After the change has run its course, not inside it.
        QTimer::singleShot(0, window, [window] {
          if (window != nullptr) window->setWindowState(Qt::WindowNoState);
        });
      }
    }
    return false;
  }
};

// The frame as the window manager reports it now; none before the window
// is shown, or where nothing frames it.
QMargins FrameOf(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr && window.isVisible() ? handle->frameMargins() : QMargins();
}

// Moves the window so that its frame stands centred on the screen; whether
// it stood there already.
bool PlaceByFrame(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return true;
  const QMargins frame = FrameOf(window);
  const QSize outer = window.size().grownBy(frame);
  const QRect area = screen->geometry();
  const QPoint corner(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                      area.y() + std::max(0, (area.height() - outer.height()) / 2));
  if (frame.isNull()) {
    window.move(corner);
    return true;
  }
  if (window.windowHandle()->framePosition() == corner) return true;
  window.windowHandle()->setFramePosition(corner);
  return false;
}

}  // namespace

void MakeFixed(QWidget& window) {
  window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.installEventFilter(new KeepFixed(&window));
}

void CentreOnScreenByFrame(QWidget& window) {
  PlaceByFrame(window);
  // Looked after for three seconds after the window is shown: the window
  // manager may learn the frame before it places the window, and place it
  // after us. Done once the frame has stood centred for 100 ms; without a
  // window manager the frame never differs, and nothing more is done.
  auto* watch = new QTimer(&window);
  watch->setInterval(20);
  QObject::connect(watch, &QTimer::timeout, &window,
                   [&window, watch, tries = 0, settled = 0]() mutable {
                     if (!FrameOf(window).isNull())
                       settled = PlaceByFrame(window) ? settled + 1 : 0;
                     if (settled >= 5 || ++tries >= 150) {
                       watch->stop();
                       watch->deleteLater();
                     }
                   });
  watch->start();
}

}  // namespace storeconfig::qt
