// Lone surrogate escapes in JSON text, which JSON.stringify writes for a string cut inside
// a surrogate pair and which nlohmann's parser refuses.
#pragma once

#include <string>
#include <string_view>

namespace wenu_shell {

// The text with each \u escape of a surrogate that is not half of a pair replaced by \ufffd.
// Everything else, pairs included, is copied unchanged.
std::string replace_lone_surrogates(std::string_view json);

}  // namespace wenu_shell
