// The external clipboard programs: the text goes to their standard input.
#include <brinn/deadline.h>
#include <brinn/fd.h>
#include <brinn/input_testing.h>
#include <brinn/os_error.h>
#include <brinn/pipe.h>
#include <brinn/process.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace brinn {
namespace {

using Clock = std::chrono::steady_clock;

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
  std::optional<Pipe> pipe = make_pipe();
  if (!pipe)
    return Outcome::next;
  UniqueFd &read_end = pipe->read, &write_end = pipe->write;

  // stdin from the pipe, stdout and stderr to the null device. The program leads a
  // group of its own, so one that is cut off takes the helpers it started along.
  SpawnSetup setup(ProcessGroup::own);
  setup.dup_to(read_end.get(), 0);
  setup.open_to(1, "/dev/null", O_WRONLY);
  setup.open_to(2, "/dev/null", O_WRONLY);
  std::vector<char*> argv;
  for (const char* a : program.argv)
    argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  std::optional<pid_t> pid = setup.spawn(argv.data());
  if (!pid)
    return Outcome::next;
  ChildProcess child(*pid, ProcessGroup::own);
  read_end.reset();
  const auto deadline = Clock::now() + kProgramBound;

  if (::fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0) {
    error = os_error_text(errno);
    return Outcome::failed;
  }
  // A program that refused its input, or hangs, is killed with its group and reaped
  // on the way out. One that was waited for is not signalled, so the background
  // copy it left keeps serving the clipboard.
  if (Outcome written = write_all(write_end.get(), text, deadline, error);
      written != Outcome::copied) {
    return written;
  }
  write_end.reset();
  ChildProcess::Wait waited = child.wait_until(deadline);
  if (waited.state == ChildProcess::State::failed) {
    error = os_error_text(waited.error);
    return Outcome::failed;
  }
  if (waited.state == ChildProcess::State::running)
    return Outcome::next;
  return WIFEXITED(waited.status) && WEXITSTATUS(waited.status) == 0 ? Outcome::copied
                                                                     : Outcome::next;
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
