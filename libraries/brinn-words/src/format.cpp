#include <brinn/words.h>

#include <cstdint>
#include <limits>

namespace brinn {
namespace {

// Every character that the placeholder syntax looks at is ASCII, and in UTF-8 no
// byte of a multi-byte character is ASCII, so walking bytes reads the same
// placeholders as walking characters. Bytes that are not part of a placeholder,
// well-formed or not, are copied as they stand.

constexpr std::string_view kFlags = "-+ #0123456789.hlqztjL";
constexpr std::string_view kConversions = "@dDiuUxXsS";

bool is_flag(char c) {
  return kFlags.find(c) != std::string_view::npos;
}
bool is_conversion(char c) {
  return kConversions.find(c) != std::string_view::npos;
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

void append_arg(std::string& out, const WordArg& arg) {
  if (const auto* n = std::get_if<std::int64_t>(&arg.value)) {
    out += std::to_string(*n);
  } else {
    out += std::get<std::string>(arg.value);
  }
}

}  // namespace

std::string format_template(std::string_view tmpl, std::span<const WordArg> args) {
  std::string out;
  out.reserve(tmpl.size());
  const std::size_t n = tmpl.size();
  std::uint64_t counter = 0;
  std::size_t i = 0;
  while (i < n) {
    if (tmpl[i] != '%') {
      out.push_back(tmpl[i]);
      ++i;
      continue;
    }
    const std::size_t start = i;
    if (i + 1 == n) {
      out.push_back('%');
      break;
    }
    if (tmpl[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }

    // An optional position: digits and '$'. Zero or an overflow reads as no position.
    std::size_t j = i + 1;
    bool explicit_index = false;
    std::uint64_t index = 0;
    {
      std::size_t k = j;
      std::uint64_t number = 0;
      bool overflow = false;
      while (k < n && is_digit(tmpl[k])) {
        const std::uint64_t d = static_cast<std::uint64_t>(tmpl[k] - '0');
        if (number > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
          overflow = true;
        } else if (!overflow) {
          number = number * 10 + d;
        }
        ++k;
      }
      if (k > j && k < n && tmpl[k] == '$') {
        j = k + 1;
        if (!overflow && number >= 1) {
          explicit_index = true;
          index = number - 1;
        }
      }
    }

    while (j < n && is_flag(tmpl[j]))
      ++j;
    if (j >= n) {
      out.append(tmpl.substr(start));
      break;
    }

    if (is_conversion(tmpl[j])) {
      const std::uint64_t at = explicit_index ? index : counter;
      if (at < args.size()) {
        append_arg(out, args[static_cast<std::size_t>(at)]);
      } else {
        out.append(tmpl.substr(start, j + 1 - start));
      }
      if (!explicit_index)
        ++counter;
    } else {
      out.append(tmpl.substr(start, j + 1 - start));
    }
    i = j + 1;
  }
  return out;
}

}  // namespace brinn
