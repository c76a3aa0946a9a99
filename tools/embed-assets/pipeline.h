// Turns the page sources into the embedded asset table: content-hashed names,
// rewritten references, brotli bytes, the script's hash for the document policy.
#pragma once

#include <brinn/result.h>

#include <string>
#include <string_view>
#include <vector>

namespace wenu_tools {

struct PageSources {
  std::string html;  // refers to /assets/settings.js and /assets/settings.css
  std::string js;
  std::string css;  // refers to /assets/Silkscreen-Regular.ttf
  std::string font;
};

struct BuiltAsset {
  std::string key;
  std::string content_type;
  std::string bytes;   // as served
  std::string brotli;  // as stored
};

struct BuiltPage {
  std::vector<BuiltAsset> assets;  // document, script, style sheet, font
  std::string script_sha256;       // standard base64
};

// Base64 (standard alphabet) of the SHA-256 of data.
std::string sha256_base64(std::string_view data);
// The first 8 characters of the URL-safe base64 of the SHA-256 of data.
std::string content_hash(std::string_view data);
// "dir/name-<hash>.ext" for "dir/name.ext".
std::string hashed_name(std::string_view path, std::string_view data);
// text with every occurrence of from replaced by to; the count of replacements.
int replace_all(std::string& text, std::string_view from, std::string_view to);
brinn::Result<std::string> brotli_compress(std::string_view data);

// Fails when the document does not load the script, or a reference is missing.
brinn::Result<BuiltPage> build_page(const PageSources& sources);

// C++ source of the table for wenu_page::assets(), and its header.
std::string table_source(const BuiltPage& page, std::string_view header_name);
std::string table_header();

}  // namespace wenu_tools
