// The file-system steps of opening the database.
#pragma once

#include <filesystem>

namespace wenu::detail {

// True when the metadata of `path` can be read. A path holding a NUL byte has none.
bool has_metadata(const std::filesystem::path& path);

// Creates `dir` and every missing ancestor with mode 0700. Returns 0 or the errno
// of the failure; a directory that exists by the time it is created counts as made.
int make_private_dirs(const std::filesystem::path& dir);

// Creates `path` exclusively with mode 0600 and closes it; failures are ignored.
void create_private_file(const std::filesystem::path& path);

}  // namespace wenu::detail
