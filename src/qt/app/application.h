// The application object: start-up, the main window, the message loop, and
// the error display around everything the program's own code runs.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "form/form_creation.h"

namespace storeconfig::qt {

class Application {
 public:
  Application(int& argc, char** argv);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Runs the registered initialisation hook; none is registered.
  void Initialize();

  // Creates a window of class Form, stores it in `reference` before it is
  // built, then runs its creation handler FormCreate under the error display.
  // The first window so created is the main window.
  template <class Form>
  void CreateForm(Form*& reference);

  // Shows the main window and runs the message loop until Terminate.
  // Returns the exit code.
  int Run();

  // Ends the message loop. Closing the main window calls it.
  void Terminate();

  // The error display: shows the failure being handled in the error box.
  // Call it from inside a catch block.
  void HandleException(QObject* sender);

  // Shows the plain message box and returns once the operator closed it.
  void ShowMessage(const QString& text);

  const QString& Title() const { return title_; }

 private:
  class QtApplication;

  void Adopt(QWidget* form);

  std::unique_ptr<QtApplication> qt_;
  QString title_;
  std::vector<std::unique_ptr<QWidget>> forms_;
  QWidget* main_form_ = nullptr;
};

// The one application object, while it exists.
extern Application* application;

// Runs one of a window's handlers; a failure that leaves it goes to the
// error display, and the program goes on.
template <class Handler>
void RunHandler(QObject* sender, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    application->HandleException(sender);
  }
}

template <class Form>
void Application::CreateForm(Form*& reference) {
  Form* created_form = form::CreateForm(
      reference, [this](QWidget* created) { Adopt(created); },
      [](QObject* sender, auto&& handler) { RunHandler(sender, handler); });
  if (main_form_ == nullptr) main_form_ = created_form;
}

}  // namespace storeconfig::qt
