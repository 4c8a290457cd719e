// A window that the window manager may move and close, nothing else, and
// that sits centred on the screen by its outer frame.
#pragma once

#include <QWidget>

namespace storeconfig::qt {

// The hints of a fixed dialog (its type, no minimise or maximise buttons;
// the caller fixes its size), and a watch on `window` for its life: a
// request to minimise, maximise or fill the screen, which a window manager
// may grant whatever the hints say (openbox does), is undone at once.
void MakeFixed(QWidget& window);

// Centres `window` on the primary screen, frame included. A window manager
// reports the frame only once the window is shown: until then the size of
// the window stands for it, and the window is centred again, once, when the
// frame is known.
void CentreOnScreenByFrame(QWidget& window);

}  // namespace storeconfig::qt
