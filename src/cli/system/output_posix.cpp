/*
 * Leaves std::cout and std::cerr untouched: Buffers is empty and buffers_ stays null.
 */
#include "cli/system/output.h"

namespace storeconfig::cli::system {

struct SystemOutput::Buffers {};

SystemOutput::SystemOutput() = default;

SystemOutput::~SystemOutput() = default;

}  // namespace storeconfig::cli::system
