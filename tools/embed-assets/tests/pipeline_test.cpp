/*
 * Checks the embed-assets pipeline against known SHA-256 digests, the naming and replacement
 * rules, and a small sample page. sample() gives a document that loads the script and the style
 * sheet, a script that mentions its own path, a style sheet that refers to the font, and a
 * seven-byte font holding NUL bytes. The tests build that page, decompress each asset's brotli
 * back to its served bytes, and check that names, references and table entries agree with one
 * another.
 */
#include "pipeline.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <regex>

namespace {

std::string decompress(const std::string& in) {
  // 1 MiB of room; output that fails to decode, or does not fit, comes back as "<damaged>", which
  // matches no asset's bytes.
  std::string out(1 << 20, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    return "<damaged>";
  }
  out.resize(size);
  return out;
}

wenu_tools::PageSources sample() {
  return {
      "<script type=\"module\" crossorigin src=\"/assets/settings.js\"></script>"
      "<link rel=\"stylesheet\" href=\"/assets/settings.css\">",
      "console.log('/assets/settings.js stays as it is in the script');",
      "@font-face { src: url(\"/assets/Silkscreen-Regular.ttf\"); } a { color: red }",
      std::string("\0\1\2font", 7),
  };
}

TEST(Pipeline, KnownDigests) {
  // SHA-256 of "abc".
  EXPECT_EQ(wenu_tools::sha256_base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // The first 8 characters of the digest above, which hold no '+' or '/', so the URL-safe mapping
  // changes nothing.
  EXPECT_EQ(wenu_tools::content_hash("abc"), "ungWv48B");
  // Digest whose base64 holds '/' and '+' within the first 8 characters: URL-safe form.
  std::string hash = wenu_tools::content_hash("wenu");
  EXPECT_EQ(hash.size(), 8u);
  EXPECT_EQ(hash.find_first_of("+/="), std::string::npos);
  EXPECT_EQ(wenu_tools::hashed_name("/assets/settings.js", "abc"), "/assets/settings-ungWv48B.js");
  // The dot in the folder name does not count as an extension.
  EXPECT_EQ(wenu_tools::hashed_name("/a.b/noext", "abc"), "/a.b/noext-ungWv48B");
}

TEST(Pipeline, ReplaceAllDoesNotRescanItsOwnOutput) {
  std::string text = "x /a.js y /a.js";
  // The replacement contains the searched text, so rescanning it would find new matches without
  // end.
  EXPECT_EQ(wenu_tools::replace_all(text, "/a.js", "/a.js-/a.js"), 2);
  EXPECT_EQ(text, "x /a.js-/a.js y /a.js-/a.js");
}

TEST(Pipeline, BuildsHashedAssetsThatAgreeWithOneAnother) {
  auto page = wenu_tools::build_page(sample());
  ASSERT_TRUE(page) << page.error();
  // The assets come in the order document, script, style sheet, font.
  ASSERT_EQ(page->assets.size(), 4u);
  const auto& html = page->assets[0];
  const auto& js = page->assets[1];
  const auto& css = page->assets[2];
  const auto& font = page->assets[3];

  EXPECT_EQ(html.key, "/settings.html");
  EXPECT_EQ(html.content_type, "text/html");
  EXPECT_EQ(js.content_type, "text/javascript");
  EXPECT_EQ(css.content_type, "text/css");
  EXPECT_EQ(font.content_type, "font/ttf");
  EXPECT_TRUE(std::regex_match(js.key, std::regex("/assets/settings-[A-Za-z0-9_-]{8}\\.js")));
  EXPECT_TRUE(std::regex_match(css.key, std::regex("/assets/settings-[A-Za-z0-9_-]{8}\\.css")));
  EXPECT_TRUE(
      std::regex_match(font.key, std::regex("/assets/Silkscreen-Regular-[A-Za-z0-9_-]{8}\\.ttf")));

  // Names are hashes of the final bytes; the references point at them.
  EXPECT_EQ(js.key, wenu_tools::hashed_name("/assets/settings.js", js.bytes));
  EXPECT_EQ(css.key, wenu_tools::hashed_name("/assets/settings.css", css.bytes));
  EXPECT_EQ(font.key, wenu_tools::hashed_name("/assets/Silkscreen-Regular.ttf", font.bytes));
  EXPECT_NE(html.bytes.find("src=\"" + js.key + "\""), std::string::npos);
  EXPECT_NE(html.bytes.find("href=\"" + css.key + "\""), std::string::npos);
  EXPECT_NE(css.bytes.find("url(\"" + font.key + "\")"), std::string::npos);
  EXPECT_EQ(js.bytes, sample().js);  // the script is not rewritten
  EXPECT_EQ(page->script_sha256, wenu_tools::sha256_base64(js.bytes));

  // Every asset's stored brotli must decompress to exactly the bytes it serves.
  for (const auto& asset : page->assets) {
    EXPECT_EQ(decompress(asset.brotli), asset.bytes) << asset.key;
  }
}

TEST(Pipeline, RefusesSourcesThatDoNotAgree) {
  struct Case {
    const char* name;
    void (*spoil)(wenu_tools::PageSources&);
    const char* error;
  };
  // Each case removes one reference, and the expected error names that reference.
  const Case cases[] = {
      {"no script", [](auto& s) { s.html = "<link href=\"/assets/settings.css\">"; },
       "the document does not load /assets/settings.js"},
      {"no style sheet", [](auto& s) { s.html = "<script src=\"/assets/settings.js\">"; },
       "the document does not load /assets/settings.css"},
      {"no font", [](auto& s) { s.css = "a{}"; },
       "the style sheet does not refer to /assets/Silkscreen-Regular.ttf"},
  };
  for (const Case& c : cases) {
    auto sources = sample();
    c.spoil(sources);
    auto page = wenu_tools::build_page(sources);
    ASSERT_FALSE(page) << c.name;
    EXPECT_EQ(page.error(), c.error) << c.name;
  }
}

TEST(Pipeline, TableSourceNamesEveryAsset) {
  auto page = wenu_tools::build_page(sample());
  ASSERT_TRUE(page);
  std::string source = wenu_tools::table_source(*page, "wenu_page_assets.h");
  for (const auto& asset : page->assets) {
    // Matches the opening of an entry as table_source writes it: the quoted key, a comma, then the
    // quoted content type.
    EXPECT_NE(source.find("{\"" + asset.key + "\", \"" + asset.content_type + "\""),
              std::string::npos);
  }
  // The script's hash appears quoted in the generated table.
  EXPECT_NE(source.find("\"" + page->script_sha256 + "\""), std::string::npos);
}

}  // namespace
