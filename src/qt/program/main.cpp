#include <exception>

#include "app/application.h"
#include "app/error_display.h"
#include "cmain/cmain.h"

int main(int argc, char* argv[]) {
  app::Application application(argc, argv);
  try {
    application.Initialize();
    application.CreateForm(fmain);
    return application.Run();
  } catch (...) {
    return app::ReportFatalError(application.Title(), std::current_exception());
  }
}
