// Joining a directory and a name.
#pragma once

#include <string>
#include <string_view>

namespace brinn {

// <dir>/<name>, with one "/" between them; just the name after an empty dir.
inline std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name;
  return path;
}

}  // namespace brinn
