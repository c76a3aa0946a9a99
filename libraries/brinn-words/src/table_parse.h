// Reading one stored string table: a JSON object whose every value is a string.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brinn::words_detail {

using Table = std::map<std::string, std::string, std::less<>>;

// The members of json, a repeated key keeping its later value; nothing when json
// is not exactly one object of strings (surrounded by white space at most).
std::optional<Table> parse_table(std::string_view json);

}  // namespace brinn::words_detail
