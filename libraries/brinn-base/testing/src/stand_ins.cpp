#include <brinn/stand_ins.h>
#include <glib.h>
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
  gchar* found = g_find_program_in_path(name.c_str());
  std::string path = found ? found : "";
  g_free(found);
  return path;
}

}  // namespace brinn::testing
