// Creating a directory with every missing ancestor.
#pragma once

#include <sys/types.h>

namespace brinn {

// Creates `path` and each missing ancestor with `mode` (before the umask). Returns 0
// when `path` is a directory afterwards, also one that already existed; EEXIST when
// it exists but is not one; otherwise the errno of the failed step.
int make_dirs(const char* path, mode_t mode);

}  // namespace brinn
