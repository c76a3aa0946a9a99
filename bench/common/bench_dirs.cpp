/*
 * Makes the six private directories under the temporary root and points the matching environment
 * variables at them, so the benchmark and the processes it starts use this tree for them.
 */
#include "bench_dirs.h"

#include "bench_run.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace wenu_bench {

PrivateDirs::PrivateDirs() {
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

}  // namespace wenu_bench
