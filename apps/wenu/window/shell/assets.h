// The page assets the shell serves under its own origin: each stored
// brotli-compressed with its key (the URL path) and content type.
// Nothing here needs GTK: the generated asset table includes only this.
#pragma once

#include <span>
#include <string_view>

namespace wenu_shell {

struct Asset {
  std::string_view key;           // URL path, e.g. "/settings.html"
  std::string_view content_type;  // e.g. "text/html"
  std::span<const unsigned char> brotli;
};

struct AssetTable {
  std::span<const Asset> assets;
  // Base64 of the SHA-256 of the page script, added as a hash source to the
  // policy of every document.
  std::string_view script_sha256;

  const Asset* find(std::string_view key) const {
    for (const Asset& asset : assets) {
      if (asset.key == key)
        return &asset;
    }
    return nullptr;
  }
};

}  // namespace wenu_shell
