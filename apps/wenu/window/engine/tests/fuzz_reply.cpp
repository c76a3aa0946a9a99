// Any bytes given to the reply parser: a response or nothing, never a fault.
#include "engine/engine_link.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  (void)wenu_engine::parse_response(line);
  return 0;
}
