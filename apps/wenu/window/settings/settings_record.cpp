// The settings record: defaults, reading through its table, and loading.
#include "settings/settings.h"

#include "settings/file_io.h"
#include "settings/settings_table.h"

#include <brinn/fd.h>
#include <brinn/path.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace wenu_settings {

Settings Settings::defaults() {
  Settings s;
  s.shortcut = ShortcutConfig{"modifier", 61, 0};
  s.shortcut_mode = "both";
  s.pill = "bottom";
  return s;
}

std::optional<Settings> parse_settings(std::string_view text) {
  return wenu_json::read_table_record(text, Settings::defaults());
}

std::optional<std::string> read_whole_file(const std::string& path, int* error) {
  *error = 0;
  // Non-blocking, so that a FIFO put in the file's place cannot hold the caller.
  brinn::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    *error = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = errno;
    return std::nullopt;
  }
  // Only regular files: a device such as /dev/zero would never end.
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  std::string text;
  try {
    if (st.st_size > 0)
      text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(fd.get(), buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        *error = errno;
        return std::nullopt;
      }
      if (n == 0)
        break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  } catch (const std::exception&) {  // bad_alloc, or length_error past max_size()
    *error = ENOMEM;
    return std::nullopt;
  }
  return text;
}

Settings load_settings(std::string_view config_dir) {
  int error = 0;
  std::optional<std::string> text =
      read_whole_file(brinn::join_path(config_dir, "settings.json"), &error);
  if (!text)
    return Settings::defaults();
  std::optional<Settings> settings = parse_settings(*text);
  return settings ? std::move(*settings) : Settings::defaults();
}

}  // namespace wenu_settings
