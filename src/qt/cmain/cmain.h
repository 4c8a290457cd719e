// The configuration window "系统配置" on Qt, built from the window's
// description: six fields bound to the settings of config.ini and the
// buttons "保存" and "关闭".
#pragma once

#include <QWidget>
#include <array>

#include "form/description.h"
#include "form/form_logic.h"

class QLabel;
class QLineEdit;
class QPushButton;
class Bevel;

class Tfmain : public QWidget, public storeconfig::form::FormView {
  Q_OBJECT

 public:
  explicit Tfmain(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit_dwmc;
  QLineEdit* Edit_mdmc;
  Bevel* Bevel1;
  QLabel* Edit_ipdz1;
  QLineEdit* Edit_ipdz;
  QLineEdit* Edit_sjk;
  QLabel* Edit_sjk1;
  QLabel* Edit_yhm1;
  QLineEdit* Edit_yhm;
  QLabel* Edit_yzm1;
  QLineEdit* Edit_yzm;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  // Fills the fields from config.ini.
  void FormCreate(QObject* sender);
  // "关闭": the close request.
  void BitBtn2Click(QObject* sender);
  // "保存": writes the six fields to config.ini and confirms.
  void BitBtn1Click(QObject* sender);

  // The window as the handlers' logic sees it.
  std::u16string FieldText(storeconfig::form::ControlId field) const override;
  void SetFieldText(storeconfig::form::ControlId field, std::u16string_view text) override;
  void ShowMessage(std::u16string_view text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* Create(const storeconfig::form::Control& control);
  QLineEdit* Field(storeconfig::form::ControlId field) const;

  std::array<QWidget*, storeconfig::form::kControlCount> controls_{};
  bool placed_ = false;
};

// The one configuration window.
extern Tfmain* fmain;
