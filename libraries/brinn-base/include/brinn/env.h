// Reading environment variables the way the per-user settings need them.
#pragma once

#include <optional>
#include <string_view>

namespace brinn {

// The value of `name` when it is set, valid UTF-8 and not empty.
std::optional<std::string_view> usable_env(const char* name);

}  // namespace brinn
