// Stand-in clipboard programs in a temporary directory put first on PATH.
#pragma once

#include <brinn/stand_ins.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace stand_ins {

namespace fs = std::filesystem;

// Each stand-in records its arguments (<name>.args), where its outputs go and its
// ignored signals (<name>.env), runs <name>.sh when present, records its standard
// input (<name>.in) and exits with the status in <name>.rc (0 when absent).
inline constexpr const char* kScript = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
here=$(dirname "$0")
me=$(basename "$0")
printf '%s|' "$@" > "$here/$me.args"
printf '%s\n' "$(readlink /proc/$$/fd/1)" "$(readlink /proc/$$/fd/2)" \
  "$(grep '^SigIgn:' /proc/$$/status | cut -f2)" > "$here/$me.env"
[ -f "$here/$me.sh" ] && . "$here/$me.sh"
cat > "$here/$me.in"
[ -f "$here/$me.rc" ] && exit "$(cat "$here/$me.rc")"
exit 0
)sh";

inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary directory of stand-ins that is the whole PATH while it lives.
class Programs {
 public:
  void install(const std::string& name, int rc = 0, const std::string& snippet = "",
               mode_t mode = 0755) {
    path_.install(name, kScript, mode);
    write_file(dir_ / (name + ".rc"), std::to_string(rc));
    if (!snippet.empty())
      write_file(dir_ / (name + ".sh"), snippet + "\n");
  }
  // Forgets what earlier runs recorded.
  void clear_records() {
    for (const char* suffix : {".args", ".env", ".in"}) {
      for (const char* name : {"wl-copy", "xclip", "xsel"})
        fs::remove(dir_ / (name + std::string(suffix)));
    }
  }
  std::optional<std::string> args(const std::string& name) const {
    return read_file(dir_ / (name + ".args"));
  }
  std::optional<std::string> input(const std::string& name) const {
    return read_file(dir_ / (name + ".in"));
  }
  std::optional<std::string> env(const std::string& name) const {
    return read_file(dir_ / (name + ".env"));
  }
  const fs::path& dir() const { return dir_; }

 private:
  brinn::testing::StandInPath path_{brinn::testing::PathUse::only, "brinn-input"};
  const fs::path& dir_ = path_.dir();
};

}  // namespace stand_ins
