// UTF-8 helpers for the sound server's output.
#pragma once

#include <string>
#include <string_view>

namespace brinn::audio_detail {

// The bytes as UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Well-formed UTF-8 without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace brinn::audio_detail
