// Extended grapheme clusters of a UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wenu {

// `text` with every occurrence of `needle` that find_graphemes reports replaced.
std::string replace_graphemes(std::string_view text, std::string_view needle,
                              std::string_view replacement);

}  // namespace wenu

namespace wenu::detail {

// The byte offset at which each cluster of `text` starts, ascending; empty for
// the empty text.
std::vector<std::size_t> cluster_starts(std::string_view text);

}  // namespace wenu::detail
