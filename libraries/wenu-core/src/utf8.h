// UTF-8 steps shared by the store and the grapheme helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wenu::detail {

// The code point at the start of `text`, or -1 when it is empty or ill-formed.
std::int32_t first_code_point(std::string_view text);

// The byte length of the character at `offset` (1 for an ill-formed byte).
std::size_t char_length_at(std::string_view text, std::size_t offset);

// `text` up to (not including) its first NUL byte.
std::string_view cut_at_nul(std::string_view text);

}  // namespace wenu::detail
