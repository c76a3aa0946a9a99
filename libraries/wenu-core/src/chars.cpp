/*
 * Implements the grapheme-aware helpers on top of the cluster starts from cluster_starts. A
 * cluster counts as a space by its first code point alone. Word splitting walks the clusters,
 * opening a run at the first non-space and closing it at the next space. Searching takes byte
 * matches from find and keeps only those whose two ends fall on cluster boundaries;
 * replace_graphemes then splices the replacement into those ranges.
 */
#include <unicode/uchar.h>
#include <wenu/chars.h>

#include <algorithm>

#include "graphemes.h"
#include "utf8.h"

namespace wenu {

bool is_space_grapheme(std::string_view cluster) {
  // A negative result, meaning no code point could be read, counts as not a space.
  const auto c = detail::first_code_point(cluster);
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  const auto starts = detail::cluster_starts(text);
  // open tells whether a word run is in progress; word_start is the byte where it began.
  bool open = false;
  std::size_t word_start = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t at = starts[k];
    // The last cluster ends at the text's end. Example "a  b": clusters start at 0, 1, 2, 3; "a"
    // opens at 0, the space at 1 closes it, the second space changes nothing, and "b" opens at 3.
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    const bool space = is_space_grapheme(text.substr(at, end - at));
    if (space && open) {
      words.push_back(text.substr(word_start, at - word_start));
      open = false;
    } else if (!space && !open) {
      word_start = at;
      open = true;
    }
  }
  // A word that runs to the end of the text has no closing space, so it is closed here.
  if (open)
    words.push_back(text.substr(word_start));
  return words;
}

std::vector<MatchRange> find_graphemes(std::string_view haystack, std::string_view needle) {
  std::vector<MatchRange> found;
  if (needle.empty())
    return found;
  // The boundary set: every cluster start, then the length. Built on the first hit.
  std::vector<std::size_t> boundaries;
  // Segmenting is left until the first byte hit, so a haystack with no match is never segmented.
  bool segmented = false;
  auto on_boundary = [&](std::size_t offset) {
    // binary_search needs ascending boundaries: cluster_starts gives them ascending, and the
    // appended size is larger than each start.
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
  };
  std::size_t from = 0;
  // After a match ending at the last byte, from equals the size; find then gives npos for the
  // non-empty needle and the loop ends.
  while (from <= haystack.size()) {
    const std::size_t start = haystack.find(needle, from);
    if (start == std::string_view::npos)
      break;
    if (!segmented) {
      boundaries = detail::cluster_starts(haystack);
      // Adding the size lets a match that ends at the very end of the haystack count as ending on
      // a boundary.
      boundaries.push_back(haystack.size());
      segmented = true;
    }
    const std::size_t end = start + needle.size();
    if (on_boundary(start) && on_boundary(end)) {
      found.push_back({start, end});
      // Resuming at the match's end keeps the matches from overlapping.
      from = end;
    } else {
      // A rejected hit moves on by a single character, not past the whole hit, so a valid match
      // that starts inside it is still found.
      from = start + detail::char_length_at(haystack, start);
    }
  }
  return found;
}

std::string replace_graphemes(std::string_view text, std::string_view needle,
                              std::string_view replacement) {
  const auto ranges = find_graphemes(text, needle);
  // With no match the text is returned as a copy, unchanged.
  if (ranges.empty())
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t previous = 0;
  // The ranges ascend and never overlap, so each gap from previous to the range's start is copied
  // before its replacement.
  for (const MatchRange& range : ranges) {
    out.append(text.substr(previous, range.start - previous));
    out.append(replacement);
    previous = range.end;
  }
  out.append(text.substr(previous));
  return out;
}

}  // namespace wenu
