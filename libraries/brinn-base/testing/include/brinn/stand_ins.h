// For tests: stand-in programs in a private directory on PATH, and the checks
// that go with running children.
#pragma once

#include <brinn/env_scope.h>
#include <brinn/temp_dir.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brinn::testing {

// Where the stand-in directory goes on PATH: before the old entries, or alone.
enum class PathUse { first, only };

// A temporary directory on PATH while it lives; PATH is put back at the end.
class StandInPath {
 public:
  explicit StandInPath(PathUse use = PathUse::first, std::string_view prefix = "brinn-stand-ins");
  StandInPath(const StandInPath&) = delete;
  StandInPath& operator=(const StandInPath&) = delete;

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  // Writes the program `name` with `text` (a script with its #! line) and `mode`.
  void install(const std::string& name, const std::string& text, mode_t mode = 0755) const;
  // From now on PATH holds only the stand-ins.
  void use_only();

 private:
  TempDir dir_;  // declared first: removed after PATH is put back
  EnvScope env_;
};

// True when this process has no child left to reap (running or zombie).
bool no_child_left();

// Whether the process `pid`, not necessarily a child of this one, ends: waits on
// it, with a generous guard (30 s) against one that never does. A zombie has ended.
bool process_ends(pid_t pid);
// Whether every process of the group `group` ends, the same way: true once none
// of its members runs.
bool group_ends(pid_t group);

// Shell lines for a stand-in program that hangs: it ignores TERM, starts a helper
// `sleep` in the background and writes "PID GROUP HELPER" to `record` (a shell
// word): its own pid and process group, and the helper's pid.
std::string start_helper(const std::string& record);
// What is left of a stand-in that ran start_helper(record): "" when it led a group
// of its own and every process of that group, the helper too, has ended; otherwise
// what stays (a helper still running is killed then).
std::string left_behind(const std::filesystem::path& record);
// The live (not zombie) children of this process whose command name (as /proc shows
// it, at most 15 characters) starts with `prefix`.
std::vector<pid_t> live_children(std::string_view prefix);

// The program's path found through PATH, or "" when there is none.
std::string find_program(const std::string& name);

}  // namespace brinn::testing
