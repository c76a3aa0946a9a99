#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace wenu::detail {
namespace {

bool holds_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

bool is_dir(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool has_metadata(const std::filesystem::path& path) {
  if (holds_nul(path))
    return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

int make_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty())
    return 0;
  if (holds_nul(dir))
    return EINVAL;
  if (::mkdir(dir.c_str(), 0700) == 0)
    return 0;
  int error = errno;
  if (error == ENOENT) {
    const std::filesystem::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir) {
      if (const int up = make_private_dirs(parent); up != 0)
        return up;
      if (::mkdir(dir.c_str(), 0700) == 0)
        return 0;
      error = errno;
    }
  }
  if (is_dir(dir))
    return 0;
  return error;
}

void create_private_file(const std::filesystem::path& path) {
  if (holds_nul(path))
    return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
}

}  // namespace wenu::detail
