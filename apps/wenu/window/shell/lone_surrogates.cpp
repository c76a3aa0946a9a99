#include "shell/lone_surrogates.h"

namespace wenu_shell {
namespace {

constexpr std::size_t kEscapeSize = 6;  // \uXXXX

// The code unit of the \uXXXX escape at `at`, or -1 when there is none.
long escape_unit(std::string_view json, std::size_t at) {
  if (at > json.size() || json.size() - at < kEscapeSize || json[at] != '\\' ||
      json[at + 1] != 'u') {
    return -1;
  }
  long unit = 0;
  for (std::size_t i = at + 2; i < at + kEscapeSize; ++i) {
    char c = json[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0)
      return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string replace_lone_surrogates(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  std::size_t i = 0;
  while (i < json.size()) {
    if (json[i] != '\\') {
      out += json[i++];
      continue;
    }
    // Outside strings a backslash is no JSON at all, so every one starts an escape here.
    long unit = escape_unit(json, i);
    if (is_high(unit) && is_low(escape_unit(json, i + kEscapeSize))) {
      out.append(json.substr(i, 2 * kEscapeSize));
      i += 2 * kEscapeSize;
    } else if (is_high(unit) || is_low(unit)) {
      out += "\\ufffd";
      i += kEscapeSize;
    } else {
      out.append(json.substr(i, 2));  // a backslash and the letter it escapes
      i += 2;
    }
  }
  return out;
}

}  // namespace wenu_shell
