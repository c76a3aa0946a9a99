// Private temporary directories for tests.
#pragma once

#include <brinn/env_scope.h>
#include <brinn/temp_dir.h>

#include <string>
#include <string_view>

namespace wenu_test {

using brinn::testing::EnvScope;

// A fresh private directory (mode 0700) under $TMPDIR (or /tmp), removed with its
// contents at the end; its paths as strings.
class TempDir {
 public:
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  brinn::testing::TempDir dir_{"wenu-test"};
  std::string path_ = dir_.path().string();
};

// A private home for the scope: HOME and the XDG base variables point into a fresh
// temporary directory (home, xdg-config, xdg-data, xdg-state, xdg-run; the home and
// runtime directories exist, mode 0700). Everything is put back and removed at the end.
class TempHome {
 public:
  TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& root() const { return dir_.path(); }
  std::string operator/(std::string_view name) const { return dir_ / name; }
  // Sets one more variable for this home's lifetime.
  void set_env(const std::string& name, const std::optional<std::string>& value) {
    env_.set(name, value);
  }

 private:
  TempDir dir_;  // declared first: removed after the variables are put back
  EnvScope env_;
};

}  // namespace wenu_test
