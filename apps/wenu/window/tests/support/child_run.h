// Running a program to its end and keeping what it printed.
#pragma once

#include <brinn/fd.h>
#include <brinn/process.h>

#include <optional>
#include <string>
#include <vector>

namespace wenu_test {

// What a child process left behind.
struct ChildRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs argv (argv[0] a path) to its end with this process's environment and the
// NAME=value entries of `extra` on top (through /usr/bin/env), its input /dev/null. Its output goes
// to `out_path` and its errors to `out_path` + ".err", so a daemon the child leaves behind cannot
// hold them open.
ChildRun run_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                   const std::string& out_path);

// A child process with pipes to its standard input and output. At the end both
// pipes are closed and a child still running is killed and reaped.
class PipedChild {
 public:
  // Starts argv (argv[0] a path) with this process's environment.
  explicit PipedChild(const std::vector<std::string>& argv);
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  bool started() const { return child_.has_value(); }
  std::string read_line();  // without its line feed; "" at the end of the output
  void close_input();
  int wait();  // the exit code, -1 when it did not exit normally (or was waited for)

 private:
  std::optional<brinn::ChildProcess> child_;  // declared first: reaped after the pipes close
  brinn::UniqueFd in_;
  brinn::UniqueFd out_;
};

}  // namespace wenu_test
