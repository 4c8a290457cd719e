// The font of the window and of its boxes.
#pragma once

#include <QFont>

namespace storeconfig::qt {

// "宋体" where it is installed; otherwise a Ming face of the same metrics.
QFont WindowFont();

}  // namespace storeconfig::qt
