// Private per-user directories for a benchmark and the processes it starts.
#pragma once

#include <brinn/temp_dir.h>

#include <string>

namespace wenu_bench {

// A fresh tree (mode 0700) under the temporary directory with home/, config/,
// data/, state/, cache/ and run/; HOME and XDG_{CONFIG,DATA,STATE,CACHE}_HOME and
// XDG_RUNTIME_DIR point into it while it lives. Removed with everything in it.
class PrivateDirs {
 public:
  PrivateDirs();
  PrivateDirs(const PrivateDirs&) = delete;
  PrivateDirs& operator=(const PrivateDirs&) = delete;

  const std::string& root() const { return root_; }
  std::string home() const { return root_ + "/home"; }
  std::string config() const { return root_ + "/config"; }
  std::string data() const { return root_ + "/data"; }
  std::string state() const { return root_ + "/state"; }
  std::string runtime() const { return root_ + "/run"; }

 private:
  brinn::testing::TempDir dir_{"wenu-bench"};
  std::string root_ = dir_.path().string();
};

}  // namespace wenu_bench
