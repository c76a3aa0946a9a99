/*
 * Trims Unicode white space from both ends of UTF-8 text. Code points are decoded forward with
 * ICU's U8_NEXT and backward with U8_PREV, stopping in each direction at the first other code
 * point. The result is a view into the input.
 */
#include "text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace brinn::audio_detail {
namespace {

bool is_white_space(UChar32 c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t begin = 0;
  std::int32_t end = static_cast<std::int32_t>(text.size());
  while (begin < end) {
    std::int32_t next = begin;
    UChar32 c;
    // An ill-formed sequence decodes to a negative value, which is not white space, so trimming
    // stops there.
    U8_NEXT(s, next, end, c);
    if (!is_white_space(c))
      break;
    begin = next;
  }
  while (end > begin) {
    std::int32_t start = end;
    UChar32 c;
    U8_PREV(s, begin, start, c);
    if (!is_white_space(c))
      break;
    end = start;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace brinn::audio_detail
