/*
 * Gives an environment variable's value only when it is set, not empty and well-formed UTF-8.
 */
#include <brinn/env.h>
#include <brinn/utf8.h>

#include <cstdlib>

namespace brinn {

std::optional<std::string_view> usable_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  std::string_view v(value);
  if (!is_valid_utf8(v))
    return std::nullopt;
  return v;
}

}  // namespace brinn
