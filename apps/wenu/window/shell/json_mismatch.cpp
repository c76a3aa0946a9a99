/*
 * Builds the error wording for arguments. describe_value names a JSON value by kind, with
 * integers, floats and strings quoted, and the two describe_ functions wrap it as a type or a
 * range complaint.
 */
#include "shell/json_mismatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wenu_shell {

namespace {

// The shortest text that reads back as the same double, with ".0" on whole numbers.
std::string float_text(double d) {
  if (std::isnan(d))
    return "NaN";
  if (std::isinf(d))
    return d < 0 ? "-inf" : "inf";
  char buf[40];
  // Raises the precision until the text parses back to d; 17 significant digits always round-trip
  // a double. E.g. 0.1 stops at "0.1".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d)
      break;
  }
  std::string text = buf;
  // Exponents as 1e20 and 1.5e-7, not 1e+20 and 1.5e-07.
  std::size_t e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = exponent[0] == '-';
    // "+20" gives "20" and "-07" gives "7" with the sign kept; an all-zero exponent such as "+00"
    // becomes "0".
    std::size_t digits = exponent.find_first_not_of("+-0");
    exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
    return mantissa + "e" + (negative ? "-" : "") + exponent;
  }
  // A whole number printed as "5" gains ".0" and reads "5.0", so it is told apart from an integer.
  if (text.find_first_of(".n") == std::string::npos)
    text += ".0";
  return text;
}

}  // namespace

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      // The replace handler writes U+FFFD for invalid UTF-8 instead of throwing, and the value
      // keeps its JSON quotes, as in string "a".
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string describe_mismatch(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_value(value) + ", expected " + std::string(expected);
}

std::string describe_out_of_range(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe_value(value) + ", expected " + std::string(expected);
}

}  // namespace wenu_shell
