/*
 * Small UTF-8 helpers built on ICU's macros, each reading a byte view without allocating.
 */
#include "utf8.h"

#include <unicode/utf8.h>

#include <cstring>

namespace wenu::detail {

std::int32_t first_code_point(std::string_view text) {
  if (text.empty())
    return -1;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  // At most 4 bytes are read, the longest UTF-8 sequence, so a longer text is not scanned further.
  const auto length = static_cast<std::int64_t>(text.size() < 4 ? text.size() : 4);
  std::int64_t i = 0;
  UChar32 c = 0;
  U8_NEXT(s, i, length, c);
  return c;
}

std::size_t char_length_at(std::string_view text, std::size_t offset) {
  // Past the end it returns 1, so a caller stepping by this value still moves forward.
  if (offset >= text.size())
    return 1;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  auto i = static_cast<std::int64_t>(offset);
  // U8_FWD_1 moves past one character, or past a single byte when the sequence is ill-formed.
  U8_FWD_1(s, i, length);
  return static_cast<std::size_t>(i) - offset;
}

std::string_view cut_at_nul(std::string_view text) {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace wenu::detail
