/*
 * Sets and unsets environment variables for a scope. Before a name's first change it saves the
 * name's old value, or its absence, and the destructor restores each one.
 */
#include <brinn/env_scope.h>

#include <algorithm>
#include <cstdlib>

namespace brinn::testing {
namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

EnvScope::EnvScope(const std::string& name, const std::optional<std::string>& value) {
  set(name, value);
}

EnvScope::~EnvScope() {
  // Each name goes back to the value it had before its first set here, or is unset if it had none.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
    put(it->first, it->second);
}

void EnvScope::set(const std::string& name, const std::optional<std::string>& value) {
  // Only a name's first set records the old value, so setting it twice still restores the
  // original.
  const bool seen = std::any_of(saved_.begin(), saved_.end(),
                                [&](const auto& entry) { return entry.first == name; });
  if (!seen) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  put(name, value);
}

}  // namespace brinn::testing
