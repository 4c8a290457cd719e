#include "qt/app/application.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QResource>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "form/messages.h"
#include "qt/app/application_title.h"
#include "qt/app/error_display.h"
#include "qt/app/unicode.h"

namespace storeconfig::qt {

Application* application = nullptr;

namespace {

// MAINICON, from raw RGBA pixels: no image decoder has to be loaded for it.
QIcon MainIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) {
    const QResource resource(QStringLiteral(":/icons/storeconfig-%1.rgba").arg(size));
    const QByteArray pixels = resource.uncompressedData();
    if (pixels.size() != qsizetype{4} * size * size) continue;
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size,
                       QImage::Format_RGBA8888);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// What Qt says while it connects to the display, held back until it is
// known whether it found one.
QStringList& HeldStartMessages() {
  static QStringList held;
  return held;
}

// Qt ends the program (qFatal, then abort) when it finds no display to
// open, after warnings of its own that tell an operator nothing more. Said
// plainly instead, alone, with exit code 1: the window needs a desktop.
void NoDesktop(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type != QtFatalMsg) {
    HeldStartMessages().append(message);
    return;
  }
  std::fprintf(stderr,
               "storeconfig: the window needs a graphical desktop, and none could be opened "
               "(DISPLAY=%s, WAYLAND_DISPLAY=%s).\n",
               qEnvironmentVariable("DISPLAY").isEmpty()
                   ? "unset"
                   : qUtf8Printable(qEnvironmentVariable("DISPLAY")),
               qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
                   ? "unset"
                   : qUtf8Printable(qEnvironmentVariable("WAYLAND_DISPLAY")));
  std::_Exit(1);
}

// Qt's own texts (the fields' editing menu, a box's standard buttons) in
// the desktop's language, from the platform's translations where installed.
void TranslatePlatformTexts(QObject* owner) {
  auto* translator = new QTranslator(owner);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

}  // namespace

// Qt's application, which reports to the application object every failure
// that reaches the message loop, and ends the loop when the main window
// has closed.
class Application::QtApplication : public QApplication {
 public:
  QtApplication(int& argc, char** argv, Application& owner)
      : QApplication(argc, argv), owner_(owner) {}

  // Connecting to the display is where Qt may find none.
  static std::unique_ptr<QtApplication> Start(int& argc, char** argv, Application& owner) {
    const QtMessageHandler previous = qInstallMessageHandler(NoDesktop);
    auto started = std::make_unique<QtApplication>(argc, argv, owner);
    qInstallMessageHandler(previous);
    // A display was found: what Qt said meanwhile is shown after all.
    for (const QString& message : HeldStartMessages()) {
      std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    }
    HeldStartMessages().clear();
    return started;
  }

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      const bool handled = QApplication::notify(receiver, event);
      if (event->type() == QEvent::Close && event->isAccepted() && receiver != nullptr &&
          receiver == owner_.main_form_) {
        owner_.Terminate();
      }
      return handled;
    } catch (...) {
      owner_.HandleException(receiver);
      return true;
    }
  }

 private:
  Application& owner_;
};

Application::Application(int& argc, char** argv)
    : qt_(QtApplication::Start(argc, argv, *this)),
      title_(ApplicationTitleOf(argc > 0 ? argv[0] : nullptr)) {
  TranslatePlatformTexts(qt_.get());
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(MainIcon());
  application = this;
}

Application::~Application() {
  forms_.clear();
  application = nullptr;
}

void Application::Initialize() {}

int Application::Run() {
  if (main_form_ != nullptr) main_form_->show();
  return QApplication::exec();
}

void Application::Terminate() { QCoreApplication::quit(); }

void Application::HandleException(QObject* /*sender*/) {
  ShowErrorBox(title_, ToQString(form::OperatorMessage(std::current_exception())));
}

void Application::ShowMessage(const QString& text) { ShowMessageBox(title_, text); }

void Application::Adopt(QWidget* form) { forms_.emplace_back(form); }

}  // namespace storeconfig::qt
