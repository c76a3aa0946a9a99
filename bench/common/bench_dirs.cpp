#include "bench_dirs.h"

#include "bench_run.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace wenu_bench {

PrivateDirs::PrivateDirs() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wenu-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    fail("cannot make a private directory under " + pattern);
  root_ = pattern;
  const struct {
    const char* dir;
    const char* variable;
  } dirs[] = {{"home", "HOME"},
              {"config", "XDG_CONFIG_HOME"},
              {"data", "XDG_DATA_HOME"},
              {"state", "XDG_STATE_HOME"},
              {"cache", "XDG_CACHE_HOME"},
              {"run", "XDG_RUNTIME_DIR"}};
  for (const auto& d : dirs) {
    const std::string path = root_ + "/" + d.dir;
    if (::mkdir(path.c_str(), 0700) != 0)
      fail("cannot make " + path);
    ::setenv(d.variable, path.c_str(), 1);
  }
}

PrivateDirs::~PrivateDirs() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

}  // namespace wenu_bench
