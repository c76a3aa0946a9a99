// The external clipboard programs: the text goes to their standard input.
#include <brinn/input.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "os_error.h"
#include "unique_fd.h"

extern char** environ;

namespace brinn {
namespace {

using input_detail::os_error_text;
using input_detail::UniqueFd;

using Clock = std::chrono::steady_clock;

constexpr const char* kUnavailable = "brinn-input: clipboard unavailable";
// The clipboard programs read their input and then leave a background copy to
// serve the clipboard: one that neither takes its text nor ends within this time
// hangs, and counts as failed.
constexpr std::chrono::seconds kRunBound{5};

// Milliseconds left until the deadline, rounded up; 0 once it has passed.
int millis_until(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}

struct Program {
  std::vector<const char*> argv;  // program first, then its arguments
};

std::vector<Program> programs_for_session() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland)
    return {{{"wl-copy", "--type", "text/plain;charset=utf-8"}}};
  return {{{"xclip", "-selection", "clipboard", "-i"}}, {{"xsel", "--clipboard", "--input"}}};
}

// A started child; killed and reaped when its owner goes before it was waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (waited_)
      return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Waits for the child to end: 0 or the errno of a failed wait. `ended` is false
  // when the deadline passed first; the owner then kills and reaps it.
  int wait_until(Clock::time_point deadline, int& status, bool& ended) {
    ended = false;
    for (;;) {
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        waited_ = ended = true;
        return 0;
      }
      if (r < 0 && errno == EINTR)
        continue;
      if (r < 0) {
        waited_ = true;
        return errno;
      }
      int timeout = millis_until(deadline);
      if (timeout == 0)
        return 0;
      ::poll(nullptr, 0, std::min(timeout, 5));
    }
  }

 private:
  pid_t pid_;
  bool waited_ = false;
};

// Blocks the broken-pipe signal in this thread while writing into a pipe, so a
// reader that went away shows as EPIPE whether or not the process ignores the
// signal. A signal raised meanwhile is taken back before the mask is restored.
class BrokenPipeSignalBlock {
 public:
  BrokenPipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  BrokenPipeSignalBlock(const BrokenPipeSignalBlock&) = delete;
  BrokenPipeSignalBlock& operator=(const BrokenPipeSignalBlock&) = delete;
  ~BrokenPipeSignalBlock() {
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      ::sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{};
        while (::sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    attr_ok_ = posix_spawnattr_init(&attr_) == 0;
  }
  ~SpawnSetup() {
    if (actions_ok_)
      posix_spawn_file_actions_destroy(&actions_);
    if (attr_ok_)
      posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // stdin from `input`, stdout and stderr to the null device, the broken-pipe
  // signal at its default action and no signal blocked.
  bool prepare(int input) {
    if (!actions_ok_ || !attr_ok_)
      return false;
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    return posix_spawn_file_actions_adddup2(&actions_, input, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attr_, &mask) == 0 &&
           posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool actions_ok_ = false;
  bool attr_ok_ = false;
};

enum class Outcome { copied, next, failed };

// Writes all of text into the non-blocking pipe, continuing partial writes and
// repeating interrupted ones: `copied` when all went, `failed` with the error, or
// `next` when the deadline passed first.
Outcome write_all(int fd, std::string_view text, Clock::time_point deadline, std::string& error) {
  BrokenPipeSignalBlock block;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      error = "failed to write whole buffer";
      return Outcome::failed;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN) {
      error = os_error_text(errno);
      return Outcome::failed;
    }
    int timeout = millis_until(deadline);
    if (timeout == 0)
      return Outcome::next;
    pollfd writable{fd, POLLOUT, 0};
    if (::poll(&writable, 1, timeout) < 0 && errno != EINTR) {
      error = os_error_text(errno);
      return Outcome::failed;
    }
  }
  return Outcome::copied;
}

Outcome run_program(const Program& program, std::string_view text, std::string& error) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return Outcome::next;
  UniqueFd read_end(fds[0]), write_end(fds[1]);

  SpawnSetup setup;
  if (!setup.prepare(read_end.get()))
    return Outcome::next;
  std::vector<char*> argv;
  for (const char* a : program.argv)
    argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], setup.actions(), setup.attr(), argv.data(), environ) != 0) {
    return Outcome::next;
  }
  Child child(pid);
  read_end.reset();
  const auto deadline = Clock::now() + kRunBound;

  if (::fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0) {
    error = os_error_text(errno);
    return Outcome::failed;
  }
  // A program that refused its input, or hangs, is killed and reaped on the way out.
  if (Outcome written = write_all(write_end.get(), text, deadline, error);
      written != Outcome::copied) {
    return written;
  }
  write_end.reset();
  int status = 0;
  bool ended = false;
  if (int e = child.wait_until(deadline, status, ended); e != 0) {
    error = os_error_text(e);
    return Outcome::failed;
  }
  if (!ended)
    return Outcome::next;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::copied : Outcome::next;
}

}  // namespace

Result<void> copy_with_programs(std::string_view text) {
  for (const Program& program : programs_for_session()) {
    std::string error;
    switch (run_program(program, text, error)) {
      case Outcome::copied:
        return {};
      case Outcome::failed:
        return fail(std::move(error));
      case Outcome::next:
        break;
    }
  }
  return fail(kUnavailable);
}

}  // namespace brinn
