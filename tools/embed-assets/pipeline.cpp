/*
 * Builds the settings page's embedded asset table from its four sources. build_page names each
 * asset after a hash of its final bytes, rewrites the references between them, brotli-compresses
 * every asset and records the script's SHA-256. table_source then prints that page as C++ source
 * whose arrays and entries follow the order of page.assets, and table_header prints the matching
 * declaration. Hashing goes through GLib's GChecksum and base64; compression uses the brotli
 * encoder at its highest quality.
 */
#include "pipeline.h"

#include <brinn/glib_ptr.h>
#include <brotli/encode.h>

#include <cstdio>

namespace wenu_tools {

namespace {

// Returns the 32 raw digest bytes, not hex text.
std::string sha256(std::string_view data) {
  brinn::GUniquePtr<GChecksum, g_checksum_free> checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(data.data()),
                    static_cast<gssize>(data.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string base64(std::string_view data) {
  brinn::GCharPtr encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size()));
  return encoded.get();
}

// Emits "const unsigned char name[] = {" and the byte values as decimals, 20 to a line.
void append_bytes(std::string& out, std::string_view name, std::string_view bytes) {
  out += "const unsigned char " + std::string(name) + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0)
      out += "\n   ";
    char cell[8];
    std::snprintf(cell, sizeof cell, " %u,", static_cast<unsigned char>(bytes[i]));
    out += cell;
  }
  out += "\n};\n";
}

// Only the double quote and the backslash are escaped; every other byte is copied as it is.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string sha256_base64(std::string_view data) {
  return base64(sha256(data));
}

// 32 digest bytes give 44 base64 characters with one '=' only at the end, so the first 8 never
// hold padding; mapping '+' to '-' and '/' to '_' keeps the hash usable in a URL path.
std::string content_hash(std::string_view data) {
  std::string text = base64(sha256(data));
  for (char& c : text) {
    if (c == '+')
      c = '-';
    if (c == '/')
      c = '_';
  }
  return text.substr(0, 8);
}

// The extension starts at the last dot, but only when that dot comes after the last slash.
// "/a.b/noext" has its dot at 2 before the slash at 4, so there is no extension and the hash goes
// at the end.
std::string hashed_name(std::string_view path, std::string_view data) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    dot = path.size();
  }
  return std::string(path.substr(0, dot)) + "-" + content_hash(data) +
         std::string(path.substr(dot));
}

// An empty from returns 0 at once. The search resumes just past the inserted text, so a
// replacement that contains from is never rescanned.
int replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty())
    return 0;
  int count = 0;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

brinn::Result<std::string> brotli_compress(std::string_view data) {
  // The buffer gets the encoder's bound on the compressed size, or 16 bytes when that bound comes
  // back as 0.
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  if (out.empty())
    out.resize(16);
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return brinn::fail("brotli compression failed");
  }
  // Shrinks the buffer to the size the encoder actually wrote.
  out.resize(size);
  return out;
}

brinn::Result<BuiltPage> build_page(const PageSources& sources) {
  const std::string font_ref = "/assets/Silkscreen-Regular.ttf";
  const std::string js_ref = "/assets/settings.js";
  const std::string css_ref = "/assets/settings.css";

  // The order matters: the font's key goes into the style sheet before the sheet is hashed, so a
  // changed font also changes the sheet's name. The document keeps the fixed key "/settings.html".
  std::string font_key = hashed_name(font_ref, sources.font);
  std::string css = sources.css;
  // Each reference must be replaced at least once; zero replacements fails with the missing
  // reference named.
  if (replace_all(css, font_ref, font_key) == 0) {
    return brinn::fail("the style sheet does not refer to " + font_ref);
  }
  std::string css_key = hashed_name(css_ref, css);
  // The script is hashed as written, because nothing in it is rewritten.
  std::string js_key = hashed_name(js_ref, sources.js);
  std::string html = sources.html;
  if (replace_all(html, js_ref, js_key) == 0) {
    return brinn::fail("the document does not load " + js_ref);
  }
  if (replace_all(html, css_ref, css_key) == 0) {
    return brinn::fail("the document does not load " + css_ref);
  }

  BuiltPage page;
  page.script_sha256 = sha256_base64(sources.js);
  // The order is document, script, style sheet, font; table_source numbers the kBytes arrays by
  // this index.
  page.assets = {
      {"/settings.html", "text/html", std::move(html), {}},
      {js_key, "text/javascript", sources.js, {}},
      {css_key, "text/css", std::move(css), {}},
      {font_key, "font/ttf", sources.font, {}},
  };
  // A single failed compression fails the whole build.
  for (BuiltAsset& asset : page.assets) {
    auto compressed = brotli_compress(asset.bytes);
    if (!compressed)
      return brinn::fail(compressed.error());
    asset.brotli = std::move(*compressed);
  }
  return page;
}

std::string table_header() {
  return "// Generated at build time from the page sources.\n"
         "#pragma once\n\n"
         "#include \"shell/assets.h\"\n\n"
         "namespace wenu_page {\n\n"
         "// The page's document, script, style sheet and font.\n"
         "const wenu_shell::AssetTable& assets();\n\n"
         "}  // namespace wenu_page\n";
}

std::string table_source(const BuiltPage& page, std::string_view header_name) {
  std::string out = "// Generated at build time from the page sources.\n#include \"" +
                    std::string(header_name) + "\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < page.assets.size(); ++i) {
    // The arrays hold the brotli bytes, not the plain ones.
    append_bytes(out, "kBytes" + std::to_string(i), page.assets[i].brotli);
  }
  out += "\nconst wenu_shell::Asset kAssets[] = {\n";
  for (std::size_t i = 0; i < page.assets.size(); ++i) {
    out += "    {" + quoted(page.assets[i].key) + ", " + quoted(page.assets[i].content_type) +
           ", kBytes" + std::to_string(i) + "},\n";
  }
  // The table pairs the asset entries with the script's hash.
  out += "};\n\nconst wenu_shell::AssetTable kTable{kAssets, " + quoted(page.script_sha256) +
         "};\n\n}  // namespace\n\n"
         "const wenu_shell::AssetTable& wenu_page::assets() { return kTable; }\n";
  return out;
}

}  // namespace wenu_tools
