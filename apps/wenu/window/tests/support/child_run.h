// Running a program to its end and keeping what it printed.
#pragma once

#include <brinn/piped_child.h>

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

// A child process with pipes to its standard input and output.
using brinn::testing::PipedChild;

}  // namespace wenu_test
