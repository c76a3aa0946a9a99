// The embedded page: hashed names that the document and style sheet refer to, the
// content types the shell serves, and the script hash of the document's policy.
#include "harness.h"

#include <wenu_page_assets.h>

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <regex>

namespace {

std::string decompress(const wenu_shell::Asset& asset) {
  // Output is capped at 4 MiB; a larger asset or a corrupt stream gives an empty string, which the
  // test below reports as a failure.
  std::string out(1 << 22, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size,
                              reinterpret_cast<uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    return {};
  }
  out.resize(size);
  return out;
}

TEST(PageAssets, TableAgreesWithItself) {
  const wenu_shell::AssetTable& table = wenu_page::assets();
  ASSERT_EQ(table.assets.size(), 4u);
  struct Expect {
    const char* pattern;
    const char* content_type;
  };
  // The table's order is relied on: index 0 is the document, 1 the script, 2 the style sheet and 3
  // the font.
  const Expect expected[] = {
      {"/settings\\.html", "text/html"},
      {"/assets/settings-[A-Za-z0-9_-]{8}\\.js", "text/javascript"},
      {"/assets/settings-[A-Za-z0-9_-]{8}\\.css", "text/css"},
      {"/assets/Silkscreen-Regular-[A-Za-z0-9_-]{8}\\.ttf", "font/ttf"},
  };
  std::string bytes[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const wenu_shell::Asset& asset = table.assets[i];
    EXPECT_TRUE(std::regex_match(std::string(asset.key), std::regex(expected[i].pattern)))
        << asset.key;
    EXPECT_EQ(asset.content_type, expected[i].content_type);
    bytes[i] = decompress(asset);
    EXPECT_FALSE(bytes[i].empty()) << asset.key;
    EXPECT_LT(asset.brotli.size(), bytes[i].size()) << asset.key;
  }
  const std::string& html = bytes[0];
  const std::string& css = bytes[2];
  EXPECT_NE(html.find("src=\"" + std::string(table.assets[1].key) + "\""), std::string::npos);
  EXPECT_NE(html.find("href=\"" + std::string(table.assets[2].key) + "\""), std::string::npos);
  EXPECT_NE(css.find(std::string(table.assets[3].key)), std::string::npos);
  // The plain names must not appear, so every reference uses the hashed one.
  EXPECT_EQ(html.find("/assets/settings.js"), std::string::npos);
  EXPECT_EQ(css.find("/assets/Silkscreen-Regular.ttf"), std::string::npos);
  // The policy's script hash is the base64 SHA-256 of the script's decompressed bytes, not of its
  // brotli form.
  EXPECT_EQ(table.script_sha256, wenu_test::sha256_base64(bytes[1]));
  // The font's licence text is not one of the served assets.
  EXPECT_EQ(table.find("/Silkscreen-OFL.txt"), nullptr);
}

}  // namespace
