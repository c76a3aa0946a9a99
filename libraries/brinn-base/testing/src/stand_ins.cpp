#include <brinn/fd.h>
#include <brinn/glib_ptr.h>
#include <brinn/stand_ins.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brinn::testing {
namespace {

// 30 seconds, the longest process_ends waits for one process.
constexpr int kEndGuardMillis = 30000;

// One process as /proc/PID/stat shows it.
struct ProcessStat {
  pid_t pid = 0;
  std::string name;  // the command name, at most 15 characters
  pid_t parent = 0;
  pid_t group = 0;
};

// The processes that still run (zombies left out), from /proc.
std::vector<ProcessStat> running_processes() {
  std::vector<ProcessStat> found;
  std::error_code ec;
  // If /proc cannot be read, ec is set and the loop runs zero times, so every list built from it
  // is empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are processes; entries such as self are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;  // ended meanwhile
    // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its end.
    const std::size_t open = line.find('(');
    // The last ')' is taken, so a name that itself holds ')' still splits at the right place.
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
      continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    ProcessStat process;
    // After the name come state, parent pid and process group; state 'Z' marks a zombie.
    if (rest >> state >> process.parent >> process.group && state != 'Z') {
      process.pid = static_cast<pid_t>(std::stol(name));
      process.name = line.substr(open + 1, close - open - 1);
      found.push_back(std::move(process));
    }
  }
  return found;
}

// The processes of `group` that still run.
std::vector<pid_t> running_members(pid_t group) {
  std::vector<pid_t> members;
  for (const ProcessStat& process : running_processes()) {
    if (process.group == group)
      members.push_back(process.pid);
  }
  return members;
}

}  // namespace

StandInPath::StandInPath(PathUse use, std::string_view prefix) : dir_(prefix) {
  const char* old = std::getenv("PATH");
  if (use == PathUse::first)
    env_.set("PATH", dir().string() + ":" + (old ? old : "/usr/bin:/bin"));
  else
    env_.set("PATH", dir().string());
}

void StandInPath::install(const std::string& name, const std::string& text, mode_t mode) const {
  const std::filesystem::path path = dir_ / name;
  // The temporary stream is flushed and closed at the end of this statement, before chmod sets the
  // mode.
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

void StandInPath::use_only() {
  env_.set("PATH", dir().string());
}

bool no_child_left() {
  // ECHILD means no child exists at all. 0 means some still run, and a pid means one zombie was
  // just reaped by this call.
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A pidfd turns readable when its process ends, whoever its parent is.
bool process_ends(pid_t pid) {
  UniqueFd ends(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!ends)
    return errno == ESRCH;  // already gone
  pollfd watch{ends.get(), POLLIN, 0};
  // poll gives 1 once the pidfd turns readable and 0 when the guard runs out first.
  return ::poll(&watch, 1, kEndGuardMillis) == 1;
}

bool group_ends(pid_t group) {
  // 0 or below names no group, so it never counts as ended.
  if (group <= 0)
    return false;
  // The list is rebuilt after every pass, so processes that joined the group meanwhile are waited
  // for too. A member that outlasts the guard gives false.
  for (;;) {
    const std::vector<pid_t> members = running_members(group);
    if (members.empty())
      return true;
    for (pid_t member : members) {
      if (!process_ends(member))
        return false;
    }
  }
}

std::string start_helper(const std::string& record) {
  return "trap '' TERM\nsleep 300 &\n"
         "echo $$ \"$(sed 's/.*) //' /proc/$$/stat | cut -d' ' -f3)\" $! > " +
         record + "\n";
}

std::string left_behind(const std::filesystem::path& record) {
  std::ifstream in(record);
  long pid = 0, group = 0, helper = 0;
  if (!(in >> pid >> group >> helper) || pid <= 0 || helper <= 0)
    return "no record in " + record.string();
  std::string left;
  if (group != pid)
    left += "ran in group " + std::to_string(group) + ", not in one of its own; ";
  // A helper that outlasts the guard is killed so it cannot outlive the test.
  if (!process_ends(static_cast<pid_t>(helper))) {
    left += "helper " + std::to_string(helper) + " still runs; ";
    ::kill(static_cast<pid_t>(helper), SIGKILL);
  }
  if (group == pid && !group_ends(static_cast<pid_t>(group)))
    left += "group " + std::to_string(group) + " still has processes; ";
  return left;
}

std::vector<pid_t> live_children(std::string_view prefix) {
  std::vector<pid_t> found;
  for (const ProcessStat& process : running_processes()) {
    // rfind with position 0 tests whether the name starts with prefix.
    if (process.parent == ::getpid() && process.name.rfind(prefix, 0) == 0)
      found.push_back(process.pid);
  }
  return found;
}

std::string find_program(const std::string& name) {
  GCharPtr found(g_find_program_in_path(name.c_str()));
  // An empty string means the program is not on PATH.
  return found ? found.get() : "";
}

}  // namespace brinn::testing
