#include <brinn/glib_ptr.h>
#include <brinn/stand_ins.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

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

std::string find_program(const std::string& name) {
  GCharPtr found(g_find_program_in_path(name.c_str()));
  return found ? found.get() : "";
}

}  // namespace brinn::testing
