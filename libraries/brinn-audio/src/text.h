// Trimming the sound server's output.
#pragma once

#include <string_view>

namespace brinn::audio_detail {

// Well-formed UTF-8 without Unicode White_Space at either end. The text is at most
// 2 GiB long (the output of a bounded run).
std::string_view trim_white_space(std::string_view text);

}  // namespace brinn::audio_detail
