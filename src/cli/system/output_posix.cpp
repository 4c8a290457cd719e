#include "cli/system/output.h"

namespace cli::system {

struct SystemOutput::Buffers {};

SystemOutput::SystemOutput() = default;

SystemOutput::~SystemOutput() = default;

}  // namespace cli::system
