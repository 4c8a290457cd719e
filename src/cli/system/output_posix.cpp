#include "cli/system/output.h"

using namespace storeconfig;

namespace cli::system {

struct SystemOutput::Buffers {};

SystemOutput::SystemOutput() = default;

SystemOutput::~SystemOutput() = default;

}  // namespace cli::system
