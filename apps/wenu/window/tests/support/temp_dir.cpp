// Private temporary directories for tests.
#include "tests/support/temp_dir.h"

#include <filesystem>

#include <sys/stat.h>

namespace wenu_test {
namespace fs = std::filesystem;

TempHome::TempHome() {
  // Only home and xdg-run are created and set to 0700; the three other XDG paths are only named in
  // the environment.
  for (const char* dir : {"home", "xdg-run"}) {
    fs::create_directories(dir_ / dir);
    ::chmod((dir_ / dir).c_str(), 0700);
  }
  env_.set("HOME", dir_ / "home");
  env_.set("XDG_CONFIG_HOME", dir_ / "xdg-config");
  env_.set("XDG_DATA_HOME", dir_ / "xdg-data");
  env_.set("XDG_STATE_HOME", dir_ / "xdg-state");
  // env_ puts back each variable it changed when the TempHome is destroyed.
  env_.set("XDG_RUNTIME_DIR", dir_ / "xdg-run");
}

}  // namespace wenu_test
