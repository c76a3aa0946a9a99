/*
 * Small helpers for tests that write executable shell scripts, read whole files and check whether
 * a path exists.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace wenu_test {

void write_script(const std::string& path, const std::string& body) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n" << body;
  }
  ::chmod(path.c_str(), 0755);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// A missing file and an empty file both give "".
std::string read_text(const std::string& path) {
  return read_file(path).value_or("");
}

}  // namespace wenu_test
