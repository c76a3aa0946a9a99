// Extended grapheme clusters of a UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace wenu::detail {

// The byte offset at which each cluster of `text` starts, ascending; empty for
// the empty text.
std::vector<std::size_t> cluster_starts(std::string_view text);

}  // namespace wenu::detail
