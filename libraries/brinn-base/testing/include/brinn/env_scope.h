// For tests: environment variables set for a scope and put back as they were afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brinn::testing {

class EnvScope {
 public:
  EnvScope() = default;
  // Sets `name` to `value`, or unsets it when nullopt.
  EnvScope(const std::string& name, const std::optional<std::string>& value);
  ~EnvScope();
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

  // The same, for one more variable; the first value seen is the one put back.
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace brinn::testing
