#include "qt/cmain/bevel.h"

#include <QPainter>

Bevel::Bevel(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Bevel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect r = rect();
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor highlight = palette().color(QPalette::Light);
  // Lowered: shadow on the top and left edges, highlight on the bottom and right.
  painter.setPen(shadow);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(highlight);
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}
