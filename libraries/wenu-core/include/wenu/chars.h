// Text helpers that see a UTF-8 text as extended grapheme clusters, so that a
// character with its marks, an emoji sequence or a flag is never split.
// All positions are byte offsets into the text passed in. Pure functions.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace wenu {

// True when the cluster's first code point has the White_Space property.
// The code points after the first are not looked at; the empty text gives false.
bool is_space_grapheme(std::string_view cluster);

// The maximal runs of clusters that hold no space cluster, in order, as views
// into `text`. Space clusters (with any marks attached) belong to no word.
std::vector<std::string_view> split_words(std::string_view text);

// One occurrence: bytes [start, end) of the haystack, start < end.
struct MatchRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// Every byte-exact occurrence of `needle` that starts and ends on a cluster
// boundary of `haystack`, leftmost first, never overlapping. An empty needle
// gives nothing.
std::vector<MatchRange> find_graphemes(std::string_view haystack, std::string_view needle);

}  // namespace wenu
