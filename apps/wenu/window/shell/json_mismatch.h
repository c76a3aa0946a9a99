// How an argument that has the wrong JSON type is described in error texts, e.g.
// "invalid type: floating point `1.5`, expected i64".
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace wenu_shell {

// "invalid type: <what the value is>, expected <expected>"
std::string describe_mismatch(const nlohmann::json& value, std::string_view expected);
// "invalid value: integer `<n>`, expected <expected>"
std::string describe_out_of_range(const nlohmann::json& value, std::string_view expected);
// What a value is: "integer `5`", "string \"a\"", "null", "map", ...
std::string describe_value(const nlohmann::json& value);

}  // namespace wenu_shell
