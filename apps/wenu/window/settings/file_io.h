// Internal to the settings store and the engine link: an owned file descriptor and file helpers.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wenu_window {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now; a failed close is ignored.
  void reset() {
    if (fd_ >= 0)
      ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

// <dir>/<name>, with one "/" between them.
std::string settings_path(std::string_view config_dir, std::string_view name);

// The whole of a regular file, or nullopt with the errno value in *error (EISDIR for a
// directory, EINVAL for anything else that is not a regular file).
std::optional<std::string> read_whole_file(const std::string& path, int* error);

// "<system description> (os error N)".
std::string os_error(int errnum);

}  // namespace wenu_window
