// Private temporary directories for tests.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace wenu_test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/wenu-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again first: tests take permissions away.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

TempHome::TempHome() {
  for (const char* dir : {"home", "xdg-run"}) {
    fs::create_directories(dir_ / dir);
    ::chmod((dir_ / dir).c_str(), 0700);
  }
  env_.set("HOME", dir_ / "home");
  env_.set("XDG_CONFIG_HOME", dir_ / "xdg-config");
  env_.set("XDG_DATA_HOME", dir_ / "xdg-data");
  env_.set("XDG_STATE_HOME", dir_ / "xdg-state");
  env_.set("XDG_RUNTIME_DIR", dir_ / "xdg-run");
}

}  // namespace wenu_test
