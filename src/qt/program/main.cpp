/*
 * Initializes the application, creates its form and returns its run result, or what
 * ReportFatalError returns for an exception thrown meanwhile.
 */
#include <exception>

#include "qt/app/application.h"
#include "qt/app/error_display.h"
#include "qt/cmain/cmain.h"

using namespace storeconfig;

int main(int argc, char* argv[]) {
  qt::Application application(argc, argv);
  try {
    application.Initialize();
    application.CreateForm(fmain);
    return application.Run();
  } catch (...) {
    return qt::ReportFatalError(application.Title(), std::current_exception());
  }
}
