// Internal to the settings store: reading a whole file.
#pragma once

#include <optional>
#include <string>

namespace wenu_settings {

// The whole of a regular file, or nullopt with the errno value in *error (EISDIR for a
// directory, EINVAL for anything else that is not a regular file).
std::optional<std::string> read_whole_file(const std::string& path, int* error);

}  // namespace wenu_settings
