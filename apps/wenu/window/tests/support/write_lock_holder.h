// The engine in the middle of a write, in a process of its own: it holds the history
// database's write lock until it is let go.
#pragma once

#include "tests/support/child_run.h"

#include <string>

namespace wenu_test {

class WriteLockHolder {
 public:
  // `program` is the lock-holding helper (wenu_core_hold_write_lock).
  WriteLockHolder(const std::string& program, const std::string& database)
      : child_({program, database}) {}
  ~WriteLockHolder() { release(); }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  // The child's first line: "held" once the lock is taken.
  std::string first_line() { return child_.read_line(); }
  // Ends the child's input; it rolls back and exits. True when it exited with 0.
  bool release() {
    child_.close_input();
    return child_.wait() == 0;
  }

 private:
  PipedChild child_;
};

}  // namespace wenu_test
