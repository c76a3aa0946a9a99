// Trimming the search field's text.
#pragma once

#include <string>
#include <string_view>

namespace wenu_window {

// `text` without its leading and trailing Unicode White_Space characters; what lies
// between them stays as it is. Bytes that are not UTF-8 are not white space.
std::string trim_white_space(std::string_view text);

}  // namespace wenu_window
