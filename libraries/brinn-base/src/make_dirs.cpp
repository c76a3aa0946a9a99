#include <brinn/make_dirs.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace brinn {

int make_dirs(const char* path, mode_t mode) {
  if (path == nullptr || *path == '\0')
    return ENOENT;
  if (g_mkdir_with_parents(path, static_cast<int>(mode)) == 0)
    return 0;
  const int error = errno;
  // GLib calls an existing non-directory ENOTDIR; mkdir's own answer is EEXIST.
  struct stat info {};
  if (::stat(path, &info) == 0)
    return S_ISDIR(info.st_mode) ? 0 : EEXIST;
  return error;
}

}  // namespace brinn
