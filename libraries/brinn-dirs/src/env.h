// Reading environment variables the way every per-user path needs them.
#pragma once

#include <optional>
#include <string_view>

namespace brinn::dirs_detail {

// The value of `name` when it is set, valid UTF-8 and not empty.
std::optional<std::string_view> usable_env(const char* name);

}  // namespace brinn::dirs_detail
