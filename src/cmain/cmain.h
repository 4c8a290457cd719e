// The configuration window "系统配置": six fields bound to the settings of
// config.ini and the buttons "保存" and "关闭".
#pragma once

#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "ui_cmain.h"

class QLabel;
class QLineEdit;

class Tfmain : public QWidget, public Ui::Tfmain {
  Q_OBJECT

 public:
  explicit Tfmain(QWidget* parent = nullptr);

  // Fills the fields from config.ini.
  void FormCreate(QObject* sender);
  // "关闭": the close request.
  void BitBtn2Click(QObject* sender);
  // "保存": writes the six fields to config.ini and confirms.
  void BitBtn1Click(QObject* sender);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A field, the label in front of it and the setting it shows.
  struct Binding {
    std::string_view key;
    QLineEdit* field;
    QLabel* label;
  };
  std::array<Binding, 6> Bindings() const;
  QLineEdit* FieldFor(std::string_view key) const;
  std::map<std::string_view, std::string> FieldsInCodePage() const;
  void PlaceOnScreen();

  bool placed_ = false;
};

// The one configuration window.
extern Tfmain* fmain;
