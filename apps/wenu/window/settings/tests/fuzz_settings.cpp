// Any bytes given to the settings reader: a record or nothing, and a read record writes back
// to a text that reads as the same record. A record in object form reads the same with one
// more unknown member whose key and value hold lone surrogates and numbers of any size.
#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// `text` with an unknown member put first into its top object.
std::string with_unknown_member(std::string_view text, std::size_t brace) {
  std::size_t next = brace + 1;
  while (next < text.size() && json_space(text[next]))
    ++next;
  bool empty = next < text.size() && text[next] == '}';
  std::string out(text.substr(0, brace + 1));
  out += R"("\ud800x":[1e400,{"\udc00":"\udbff\u0041"},-1e999999999])";
  if (!empty)
    out += ',';
  out += text.substr(brace + 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<wenu_settings::Settings> read = wenu_settings::parse_settings(text);
  if (read) {
    std::optional<wenu_settings::Settings> again =
        wenu_settings::parse_settings(wenu_settings::settings_text(*read) + "\n");
    if (!again || !(*again == *read))
      std::abort();
    std::size_t first = 0;
    while (first < text.size() && json_space(text[first]))
      ++first;
    if (text[first] == '{') {
      std::optional<wenu_settings::Settings> more =
          wenu_settings::parse_settings(with_unknown_member(text, first));
      if (!more || !(*more == *read))
        std::abort();
    }
  }
  return 0;
}
