// Small file helpers the test suites share.
#pragma once

#include <optional>
#include <string>

namespace wenu_test {

// Writes an executable shell script: "#!/bin/sh" and then `body`.
void write_script(const std::string& path, const std::string& body);

// The whole file, or nothing when it cannot be opened.
std::optional<std::string> read_file(const std::string& path);
// The whole file, or "" when it cannot be opened.
std::string read_text(const std::string& path);

// True when `path` names an existing file (links followed).
bool exists(const std::string& path);

}  // namespace wenu_test
