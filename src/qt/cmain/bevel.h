#pragma once

#include <QWidget>

// A lowered box; two pixels high it shows as an etched line: its top row in
// the button-shadow colour, its bottom row in the button-highlight colour.
class Bevel : public QWidget {
  Q_OBJECT

 public:
  explicit Bevel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
