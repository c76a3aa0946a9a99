// The string tables embedded in the library at build time.
#pragma once

#include <span>
#include <string_view>

namespace brinn::words_detail {

struct StoredTable {
  std::string_view bundle;
  std::string_view tag;
  std::string_view json;  // UTF-8 JSON text, exactly the bytes of the source file
};

std::span<const StoredTable> stored_tables();

}  // namespace brinn::words_detail
