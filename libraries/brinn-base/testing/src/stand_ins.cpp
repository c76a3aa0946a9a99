#include <brinn/glib_ptr.h>
#include <brinn/stand_ins.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace brinn::testing {

StandInPath::StandInPath(PathUse use, std::string_view prefix) : dir_(prefix) {
  const char* old = std::getenv("PATH");
  if (use == PathUse::first)
    env_.set("PATH", dir().string() + ":" + (old ? old : "/usr/bin:/bin"));
  else
    env_.set("PATH", dir().string());
}

void StandInPath::install(const std::string& name, const std::string& text, mode_t mode) const {
  const std::filesystem::path path = dir_ / name;
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

void StandInPath::use_only() {
  env_.set("PATH", dir().string());
}

bool no_child_left() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

std::vector<pid_t> live_children(std::string_view prefix) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line))
      continue;
    // pid (comm) state ppid ...
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
      continue;
    const std::string comm = line.substr(open + 1, close - open - 1);
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
      continue;
    if (ppid == ::getpid() && state != 'Z' && comm.rfind(prefix, 0) == 0)
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

std::string find_program(const std::string& name) {
  GCharPtr found(g_find_program_in_path(name.c_str()));
  return found ? found.get() : "";
}

}  // namespace brinn::testing
