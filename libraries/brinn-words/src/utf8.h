// UTF-8 well-formedness, as the environment readers need it.
#pragma once

#include <string_view>

namespace brinn::words_detail {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
bool is_valid_utf8(std::string_view bytes);

}  // namespace brinn::words_detail
