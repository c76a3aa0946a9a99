#include <brinn/deadline.h>
#include <brinn/process.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace brinn {

SpawnSetup::SpawnSetup(ProcessGroup group) {
  actions_made_ = posix_spawn_file_actions_init(&actions_) == 0;
  attr_made_ = posix_spawnattr_init(&attr_) == 0;
  if (!actions_made_ || !attr_made_)
    return;
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (group == ProcessGroup::own)
    flags |= POSIX_SPAWN_SETPGROUP;
  ok_ = posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
        posix_spawnattr_setsigmask(&attr_, &mask) == 0 &&
        (group == ProcessGroup::inherit || posix_spawnattr_setpgroup(&attr_, 0) == 0) &&
        posix_spawnattr_setflags(&attr_, flags) == 0;
}

SpawnSetup::~SpawnSetup() {
  if (actions_made_)
    posix_spawn_file_actions_destroy(&actions_);
  if (attr_made_)
    posix_spawnattr_destroy(&attr_);
}

void SpawnSetup::dup_to(int fd, int target) {
  ok_ = ok_ && posix_spawn_file_actions_adddup2(&actions_, fd, target) == 0;
}

void SpawnSetup::open_to(int target, const char* path, int flags) {
  ok_ = ok_ && posix_spawn_file_actions_addopen(&actions_, target, path, flags, 0) == 0;
}

std::optional<pid_t> SpawnSetup::spawn(char* const* argv) {
  if (!ok_ || argv == nullptr || argv[0] == nullptr)
    return std::nullopt;
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions_, &attr_, argv, environ) != 0)
    return std::nullopt;
  return pid;
}

ChildProcess::~ChildProcess() {
  if (waited_)
    return;
  if (group_ == ProcessGroup::own)
    ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  wait_once(0);
}

ChildProcess::Wait ChildProcess::wait_once(int flags) {
  if (waited_)  // its pid may belong to another process by now
    return {State::failed, 0, ECHILD};
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, flags);
    if (r == pid_) {
      waited_ = true;
      return {State::ended, status, 0};
    }
    if (r == 0)
      return {State::running};
    if (errno == EINTR)
      continue;
    waited_ = true;
    return {State::failed, 0, errno};
  }
}

ChildProcess::Wait ChildProcess::wait() {
  return wait_once(0);
}

ChildProcess::Wait ChildProcess::wait_until(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    Wait w = wait_once(WNOHANG);
    if (w.state != State::running)
      return w;
    int timeout = millis_until(deadline);
    if (timeout == 0)
      return w;
    ::poll(nullptr, 0, std::min(timeout, 5));
  }
}

}  // namespace brinn
