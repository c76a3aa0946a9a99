/*
 * Starts programs with posix_spawnp and owns the started child until it has been waited for.
 * SpawnSetup gathers the attributes and file actions; ok_ stays false from the first failed step
 * on, and spawn then starts nothing. ChildProcess keeps the pid and a waited_ flag. Every waitpid
 * goes through wait_once, which sets waited_ once the pid can no longer be waited for. After that
 * the pid is never signalled again. wait_until mixes WNOHANG checks with a poll on a pidfd that is
 * bounded by millis_until. The destructor kills and reaps a child that was not waited for.
 */
#include <brinn/deadline.h>
#include <brinn/fd.h>
#include <brinn/process.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace brinn {
namespace {

// glibc 2.36 declares pidfd_open without C linkage for C++, so the call goes direct.
int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

// Each init result is kept so the destructor destroys only what was set up; if either init fails,
// ok_ stays false.
SpawnSetup::SpawnSetup(ProcessGroup group) {
  actions_made_ = posix_spawn_file_actions_init(&actions_) == 0;
  attr_made_ = posix_spawnattr_init(&attr_) == 0;
  if (!actions_made_ || !attr_made_)
    return;
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  // SETSIGDEF resets SIGPIPE to its default in the child and SETSIGMASK installs the empty mask.
  // SETPGROUP with group 0 makes the child's pid its group id.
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
  // The && skips adddup2 once ok_ is false, so a single failure keeps every later step from
  // running.
  ok_ = ok_ && posix_spawn_file_actions_adddup2(&actions_, fd, target) == 0;
}

void SpawnSetup::open_to(int target, const char* path, int flags) {
  ok_ = ok_ && posix_spawn_file_actions_addopen(&actions_, target, path, flags, 0) == 0;
}

std::optional<pid_t> SpawnSetup::spawn(char* const* argv) {
  if (!ok_ || argv == nullptr || argv[0] == nullptr)
    return std::nullopt;
  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, and it is dropped here; callers
  // only learn that nothing started.
  if (posix_spawnp(&pid, argv[0], &actions_, &attr_, argv, environ) != 0)
    return std::nullopt;
  return pid;
}

ChildProcess::ChildProcess(pid_t pid, ProcessGroup group)
    : pid_(pid), group_(group), waited_(pid <= 0) {}

ChildProcess::~ChildProcess() {
  if (waited_)
    return;
  // The group is killed through the negative pid, then the child itself; the blocking wait_once(0)
  // then reaps it.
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
    // waitpid gives the pid once the child has ended and 0 under WNOHANG while it runs. Any error
    // other than EINTR, such as ECHILD after a reap elsewhere, also sets waited_.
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

// The child's pidfd turns readable when it ends, so the wait sleeps until then or
// the deadline.
ChildProcess::Wait ChildProcess::wait_until(std::chrono::steady_clock::time_point deadline) {
  // A first check without blocking reports a child that has already ended before any pidfd is
  // opened.
  Wait w = wait_once(WNOHANG);
  if (w.state != State::running)
    return w;
  UniqueFd ends(open_pidfd(pid_));
  if (!ends)
    return {State::failed, 0, errno};  // still ours: the owner's end kills and reaps it
  for (;;) {
    int timeout = millis_until(deadline);
    // After the deadline, w still holds the last running answer.
    if (timeout == 0)
      return w;
    pollfd ended{ends.get(), POLLIN, 0};
    // A timeout or EINTR falls through to another WNOHANG check. The loop repeats until the child
    // ends or millis_until reaches 0.
    if (::poll(&ended, 1, timeout) < 0 && errno != EINTR)
      return {State::failed, 0, errno};
    w = wait_once(WNOHANG);
    if (w.state != State::running)
      return w;
  }
}

}  // namespace brinn
