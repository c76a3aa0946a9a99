// Starting programs with posix_spawn, and owning the started child.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace brinn {

// Whether a started child leads a process group of its own. Its owner then kills
// the whole group, so helpers the child started go with it.
enum class ProcessGroup { inherit, own };

// The file actions and attributes of one posix_spawn call, destroyed with the
// owner. The child starts with the broken-pipe signal at its default action and no
// signal blocked, whatever this process has set.
class SpawnSetup {
 public:
  explicit SpawnSetup(ProcessGroup group = ProcessGroup::inherit);
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child's descriptor `target` as a copy of this process's `fd`.
  void dup_to(int fd, int target);
  // The child's descriptor `target` opened on `path` with `flags`.
  void open_to(int target, const char* path, int flags);
  // False once a step of the set-up failed; spawn then starts nothing.
  bool ok() const { return ok_; }

  // Starts argv[0] (searched in PATH when it holds no slash) with this process's
  // environment; its pid, or nothing when it could not be started. Allocates no
  // memory, so a forked child may call it.
  std::optional<pid_t> spawn(char* const* argv);

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool actions_made_ = false;
  bool attr_made_ = false;
  bool ok_ = false;
};

// A started child. Until it has been waited for, the owner's end kills it (its
// whole group with ProcessGroup::own) and reaps it, so no zombie stays behind.
// A pid of 0 or below names no child: such an owner signals nothing and every
// wait fails with ECHILD.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid, ProcessGroup group = ProcessGroup::inherit);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  enum class State { ended, running, failed };
  struct Wait {
    State state;
    int status = 0;  // the waitpid status, when ended
    int error = 0;   // errno, when failed; after ECHILD the child can no longer be waited for
  };

  // Waits until the child ends. Once it was waited for, every wait fails with ECHILD.
  Wait wait();
  // The same, but gives `running` once `deadline` passes first. It sleeps until
  // one of the two happens; when the system cannot watch the child it fails and
  // leaves the child to the owner's end.
  Wait wait_until(std::chrono::steady_clock::time_point deadline);

 private:
  Wait wait_once(int flags);

  pid_t pid_;
  ProcessGroup group_;
  bool waited_ = false;
};

}  // namespace brinn
