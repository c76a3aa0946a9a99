// The external clipboard programs: the text goes to their standard input.
#include <brinn/input.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "os_error.h"
#include "unique_fd.h"

extern char** environ;

namespace brinn {
namespace {

using input_detail::os_error_text;
using input_detail::UniqueFd;

constexpr const char* kUnavailable = "brinn-input: clipboard unavailable";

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
    (void)wait(status);
  }
  // waitpid with EINTR repeated; 0 or the errno of the failure.
  int wait(int& status) {
    waited_ = true;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR)
        return errno;
    }
    return 0;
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

// Writes all of text, continuing partial writes and repeating interrupted ones.
Result<void> write_all(int fd, std::string_view text) {
  BrokenPipeSignalBlock block;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail(os_error_text(errno));
    }
    if (n == 0)
      return fail("failed to write whole buffer");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

enum class Outcome { copied, next, failed };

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

  if (auto written = write_all(write_end.get(), text); !written) {
    // The program refused its input: it is killed and reaped on the way out.
    error = written.error();
    return Outcome::failed;
  }
  write_end.reset();
  int status = 0;
  if (int e = child.wait(status); e != 0) {
    error = os_error_text(e);
    return Outcome::failed;
  }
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
