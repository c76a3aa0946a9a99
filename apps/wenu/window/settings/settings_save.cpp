// Saving settings.json: private directory, temporary file, fsync, rename.
#include "settings/settings.h"

#include "settings/file_io.h"

#include <brinn/fd.h>
#include <brinn/make_dirs.h>
#include <brinn/os_error.h>
#include <brinn/path.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace wenu_settings {
namespace {

brinn::Error os_fail(int errnum) {
  return brinn::fail(brinn::os_error_text(errnum));
}

brinn::Result<void> make_private_dir(const std::string& dir) {
  // New ancestors get 0777 before the umask; only the directory itself is made private.
  if (const int error = brinn::make_dirs(dir.c_str(), 0777); error != 0)
    return os_fail(error);
  while (::chmod(dir.c_str(), 0700) != 0) {
    if (errno != EINTR)
      return os_fail(errno);
  }
  return {};
}

brinn::Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return os_fail(errno);
    }
    if (n == 0)
      return brinn::fail("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

brinn::Result<void> fsync_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR)
      return os_fail(errno);
  }
  return {};
}

std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Creates the next free kept-aside name: `make` is tried for each candidate and
// answers 0 on success, EEXIST to try the next one, or another errno to give up.
template <typename Make>
brinn::Result<void> create_kept(const std::string& dir, Make make) {
  const std::string base = brinn::join_path(dir, std::string(kUnreadablePrefix) + utc_stamp());
  for (int n = 1; n <= 1000; ++n) {
    std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    int err = make(candidate);
    if (err == 0)
      return {};
    if (err != EEXIST)
      return os_fail(err);
  }
  return os_fail(EEXIST);
}

// An existing settings.json that does not read as settings is kept aside before the
// rename replaces it, so nothing the user had is lost. Empty files hold nothing to keep.
brinn::Result<void> keep_unreadable(const std::string& dir, const std::string& target) {
  int error = 0;
  std::optional<std::string> old = read_whole_file(target, &error);
  if (old) {
    if (old->empty() || parse_settings(*old))
      return {};
    brinn::UniqueFd fd;
    std::string kept;
    auto open_new = [&](const std::string& name) {
      fd = brinn::UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (!fd)
        return errno;
      kept = name;
      return 0;
    };
    if (auto made = create_kept(dir, open_new); !made)
      return made;
    brinn::Result<void> wrote = write_all(fd.get(), *old);
    if (wrote)
      wrote = fsync_fd(fd.get());
    if (!wrote) {
      fd.reset();
      ::unlink(kept.c_str());
    }
    return wrote;
  }
  // Missing, or not a regular file (a FIFO, a device): nothing to keep. A directory: the
  // rename fails and replaces nothing.
  if (error == ENOENT || error == EISDIR || error == ENOTDIR || error == EINVAL)
    return {};
  // Present but not readable by us: keep it by a second name instead of a copy. A file of
  // another user may not be hard-linked; then it is moved aside, never over a kept file.
  return create_kept(dir, [&](const std::string& name) {
    if (::link(target.c_str(), name.c_str()) == 0)
      return 0;
    if (errno != EPERM)
      return errno;
    return ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : errno;
  });
}

}  // namespace

brinn::Result<void> save_settings(const Settings& settings, std::string_view config_dir) {
  const std::string dir(config_dir);
  if (auto ready = make_private_dir(dir); !ready)
    return ready;

  const std::string target = brinn::join_path(dir, "settings.json");
  // The atomic write makes sure the target's directory exists and is private, again.
  if (auto ready = make_private_dir(dir); !ready)
    return ready;
  const std::string temporary =
      brinn::join_path(dir, "settings.tmp-" + std::to_string(static_cast<long long>(::getpid())));

  if (auto kept = keep_unreadable(dir, target); !kept)
    return kept;

  brinn::UniqueFd fd;
  for (;;) {
    fd = brinn::UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd)
      break;
    if (errno != EINTR)
      return os_fail(errno);
  }

  const std::string text = settings_text(settings);
  if (auto wrote = write_all(fd.get(), text); !wrote)
    return wrote;
  if (auto wrote = write_all(fd.get(), "\n"); !wrote)
    return wrote;
  if (auto synced = fsync_fd(fd.get()); !synced)
    return synced;
  fd.reset();

  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return os_fail(errno);
  return {};
}

}  // namespace wenu_settings
