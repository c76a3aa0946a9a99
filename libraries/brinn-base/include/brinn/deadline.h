// Time left before a deadline, in the unit poll() takes.
#pragma once

#include <chrono>

namespace brinn {

// Milliseconds left until `deadline`, rounded up so that a poll never wakes just
// before it and spins; 0 once it has passed.
int millis_until(std::chrono::steady_clock::time_point deadline);

}  // namespace brinn
