#include "run_captured.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "unique_fd.h"

extern char** environ;

namespace brinn::audio_detail {
namespace {

using Clock = std::chrono::steady_clock;

// A started child in its own process group. Until it is reaped, destroying the
// owner kills the group and reaps the child.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_) {
      kill_group();
      int status = 0;
      wait(status, 0);
    }
  }

  enum class Wait { reaped, running, gone };

  void kill_group() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
  }
  // waitpid with EINTR repeated. `gone`: it cannot be waited for (reaped elsewhere).
  Wait wait(int& status, int flags) {
    for (;;) {
      pid_t r = ::waitpid(pid_, &status, flags);
      if (r == pid_) {
        reaped_ = true;
        return Wait::reaped;
      }
      if (r == 0)
        return Wait::running;
      if (errno == EINTR)
        continue;
      reaped_ = true;
      return Wait::gone;
    }
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_)
      posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_)
      posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

bool make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

int millis_until(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0)
    return 0;
  // Round up so a poll never wakes just before the deadline and spins.
  return static_cast<int>(left.count()) + 1;
}

}  // namespace

std::optional<std::string> run_captured(const std::vector<std::string>& args,
                                        std::chrono::milliseconds bound, std::size_t max_output) {
  if (args.empty())
    return std::nullopt;
  const auto deadline = Clock::now() + bound;

  UniqueFd out_read, out_write, err_read, err_write;
  if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))
    return std::nullopt;

  SpawnActions actions;
  SpawnAttributes attr;
  if (!actions.ok() || !attr.ok())
    return std::nullopt;
  if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), out_write.get(), 1) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), err_write.get(), 2) != 0) {
    return std::nullopt;
  }
  // The child starts with the broken-pipe signal at its default action, no signal
  // blocked, and in a group of its own so a run cut short takes its helpers along.
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  if (posix_spawnattr_setsigdefault(attr.get(), &defaults) != 0 ||
      posix_spawnattr_setsigmask(attr.get(), &mask) != 0 ||
      posix_spawnattr_setpgroup(attr.get(), 0) != 0 ||
      posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                               POSIX_SPAWN_SETPGROUP) != 0) {
    return std::nullopt;
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions.get(), attr.get(), argv.data(), environ) != 0) {
    return std::nullopt;
  }
  Child child(pid);
  out_write.reset();
  err_write.reset();

  std::string out;
  char buffer[16384];
  UniqueFd* streams[2] = {&out_read, &err_read};
  while (out_read || err_read) {
    pollfd fds[2];
    for (int i = 0; i < 2; ++i)
      fds[i] = {streams[i]->get(), POLLIN, 0};
    int timeout = millis_until(deadline);
    if (timeout == 0)
      return std::nullopt;  // the owner kills and reaps
    int n = ::poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return std::nullopt;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        if (i == 0) {
          if (out.size() + static_cast<std::size_t>(got) > max_output)
            return std::nullopt;
          out.append(buffer, static_cast<std::size_t>(got));
        }
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        streams[i]->reset();
      }
    }
  }

  // Both outputs are closed; the child is ending or has ended.
  int status = 0;
  for (;;) {
    Child::Wait state = child.wait(status, WNOHANG);
    if (state == Child::Wait::reaped)
      break;
    if (state == Child::Wait::gone)
      return std::nullopt;
    int timeout = millis_until(deadline);
    if (timeout == 0)
      return std::nullopt;
    ::poll(nullptr, 0, timeout < 5 ? timeout : 5);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

}  // namespace brinn::audio_detail
