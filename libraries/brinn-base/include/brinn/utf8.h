// UTF-8 well-formedness and lossy decoding.
#pragma once

#include <string>
#include <string_view>

namespace brinn {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each maximal ill-formed subpart replaced by one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace brinn
