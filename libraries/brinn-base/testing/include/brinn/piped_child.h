// For tests: a child process with pipes to its standard input and output.
#pragma once

#include <brinn/fd.h>
#include <brinn/process.h>

#include <optional>
#include <string>
#include <vector>

namespace brinn::testing {

// At the end both pipes are closed and a child still running is killed and reaped.
class PipedChild {
 public:
  // Starts argv (argv[0] found through PATH when it holds no slash) with this
  // process's environment.
  explicit PipedChild(const std::vector<std::string>& argv);
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  bool started() const { return child_.has_value(); }
  std::string read_line();  // without its line feed; "" at the end of the output
  void close_input();
  int wait();  // the exit code, -1 when it did not exit normally (or was waited for)

 private:
  std::optional<ChildProcess> child_;  // declared first: reaped after the pipes close
  UniqueFd in_;
  UniqueFd out_;
};

}  // namespace brinn::testing
