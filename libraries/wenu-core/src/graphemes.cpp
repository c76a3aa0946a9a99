/*
 * Segments UTF-8 text into extended grapheme clusters with ICU's character break iterator, reading
 * the bytes through a UText so that break positions are byte offsets. When the text is longer than
 * ICU's 32-bit positions allow, or ICU cannot be set up, it falls back to one cluster per code
 * point.
 */
#include "graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "utf8.h"

namespace wenu::detail {
namespace {

struct CloseText {
  void operator()(UText* text) const { utext_close(text); }
};
struct CloseBreaks {
  void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

// Every code point as its own cluster: used only when ICU cannot segment.
std::vector<std::size_t> code_point_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += char_length_at(text, i))
    starts.push_back(i);
  return starts;
}

}  // namespace

std::vector<std::size_t> cluster_starts(std::string_view text) {
  if (text.empty())
    return {};
  // The iterator reports 32-bit positions.
  if (text.size() > static_cast<std::size_t>(INT32_MAX))
    return code_point_starts(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, CloseText> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
  std::unique_ptr<UBreakIterator, CloseBreaks> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  if (U_SUCCESS(status))
    ubrk_setUText(breaks.get(), utext.get(), &status);
  // Any failed step, or a null UText or iterator, falls back to code-point starts rather than
  // returning nothing.
  if (U_FAILURE(status) || !utext || !breaks)
    return code_point_starts(text);

  // Over UTF-8 the iterator's positions are byte offsets.
  std::vector<std::size_t> starts;
  for (std::int32_t at = ubrk_first(breaks.get()); at != UBRK_DONE; at = ubrk_next(breaks.get())) {
    const auto offset = static_cast<std::size_t>(at);
    // The iterator's last boundary is the text's end, which starts no cluster: "ab" gives
    // boundaries 0, 1, 2 and starts {0, 1}.
    if (offset >= text.size())
      break;
    starts.push_back(offset);
  }
  return starts;
}

}  // namespace wenu::detail
