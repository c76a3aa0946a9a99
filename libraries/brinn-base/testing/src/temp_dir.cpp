/*
 * Creates a unique directory with mkdtemp under TMPDIR, or /tmp when that is unset or empty. The
 * destructor first gives back the owner permissions that tests took away from subdirectories, then
 * removes the whole tree.
 */
#include <brinn/temp_dir.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace brinn::testing {
namespace fs = std::filesystem;

namespace {

fs::path temporary_base() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir(std::string_view prefix) : TempDir(prefix, temporary_base()) {}

TempDir::TempDir(std::string_view prefix, const fs::path& base) {
  const std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable buffer that
  // ends in NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data()))
    throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again first: tests take permissions away.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A symlink to a directory also reports is_directory; skipping it keeps the permission change
    // from reaching the link's target.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // Every error goes into ec, so the destructor never throws; whatever cannot be removed stays.
  fs::remove_all(path_, ec);
}

}  // namespace brinn::testing
