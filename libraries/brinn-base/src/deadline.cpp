/*
 * Turns a steady-clock deadline into a poll() timeout in whole milliseconds, kept within the int
 * range.
 */
#include <brinn/deadline.h>

#include <limits>

namespace brinn {

int millis_until(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0)
    return 0;
  if (left.count() >= std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  // duration_cast truncates, so the one added rounds up: 2.7 ms left becomes 2, returned as 3.
  return static_cast<int>(left.count()) + 1;
}

}  // namespace brinn
