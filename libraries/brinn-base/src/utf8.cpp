#include <brinn/utf8.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace brinn {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// U8_NEXT takes one well-formed sequence, or else one maximal ill-formed subpart
// and gives a negative code point.
bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t length = bytes.size();
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0)
      return false;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t length = bytes.size();
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length;) {
    const std::size_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0)
      out.append(kReplacement);
    else
      out.append(bytes.substr(start, i - start));
  }
  return out;
}

}  // namespace brinn
