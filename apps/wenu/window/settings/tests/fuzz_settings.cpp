// Any bytes given to the settings reader: a record or nothing, and a read record writes back
// to a text that reads as the same record.
#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<wenu_window::Settings> read = wenu_window::parse_settings(text);
  if (read) {
    std::optional<wenu_window::Settings> again =
        wenu_window::parse_settings(wenu_window::settings_text(*read) + "\n");
    if (!again || !(*again == *read))
      std::abort();
  }
  return 0;
}
