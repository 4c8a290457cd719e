/*
 * Keeps an owned UTF-8 copy of the command line and an argv-style pointer array over it, valid
 * only while arguments_ stays unchanged.
 */
#include "cli/program_arguments.h"

#include "cli/system/arguments.h"
#include "cli/system/console.h"

namespace storeconfig::cli {

ProgramArguments::ProgramArguments(int argc, char* argv[])
    : code_page_(system::LocaleIsCodePage936()),
      arguments_(system::CommandLine(argc, argv, code_page_, problem_)),
      terminal_(code_page_) {
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  // Ends the array as argv ends; argc() subtracts this entry.
  pointers_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() = default;

}  // namespace storeconfig::cli
