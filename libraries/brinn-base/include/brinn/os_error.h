// Operating-system error texts as callers show them.
#pragma once

#include <string>

namespace brinn {

// "<system description> (os error N)", e.g. "Broken pipe (os error 32)".
std::string os_error_text(int error);

}  // namespace brinn
