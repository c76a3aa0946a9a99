/*
 * File-system steps taken before opening the database. A path holding a NUL byte is refused first,
 * since the C calls would see only the part before the NUL. The steps then stat a path, create
 * directories with mode 0700, or create the file with mode 0600.
 */
#include "files.h"

#include <brinn/fd.h>
#include <brinn/make_dirs.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace wenu::detail {
namespace {

bool holds_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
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
  return brinn::make_dirs(dir.c_str(), 0700);
}

void create_private_file(const std::filesystem::path& path) {
  // O_EXCL makes the open fail when the file already exists, so an existing file is left
  // untouched.
  if (holds_nul(path))
    return;
  // Only the file is wanted: its descriptor closes at once.
  brinn::UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

}  // namespace wenu::detail
