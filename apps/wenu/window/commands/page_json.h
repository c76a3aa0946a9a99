// How page models are written: compact JSON, non-ASCII text raw.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace wenu_window {

// Never throws: a text that is not valid UTF-8 has its bad bytes replaced by U+FFFD.
inline std::string compact_json(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace wenu_window
