/*
 * Tests the grapheme helpers against tables of cases that include combining marks, CRLF,
 * regional-indicator flags, zero-width characters and ill-formed bytes. is_space_grapheme is
 * checked against every Unicode scalar value. split_words, find_graphemes and replace_graphemes
 * are checked to match, split and replace only on whole grapheme clusters.
 */
#include <gtest/gtest.h>
#include <wenu/chars.h>
#include <wenu/history.h>

#include <set>
#include <string>
#include <vector>

#include "../src/graphemes.h"

namespace {

using wenu::MatchRange;

// Encodes by hand so the test does not rely on the code under test. For example, U+00E9 gives
// 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(IsSpaceGrapheme, ExactlyTheWhiteSpaceCodePoints) {
  // Compared as a whole set, so any extra or missing code point fails the test.
  const std::set<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                       0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                       0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                       0x2029, 0x202F, 0x205F, 0x3000};
  std::set<char32_t> found;
  // Surrogates are skipped because they have no well-formed UTF-8.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    if (wenu::is_space_grapheme(utf8(c)))
      found.insert(c);
  }
  EXPECT_EQ(found, expected);
}

TEST(IsSpaceGrapheme, LooksOnlyAtTheFirstCodePoint) {
  struct Case {
    std::string cluster;
    bool space;
  };
  // Only the first code point counts: a space with a combining mark is a space, "a " is not, and
  // an ill-formed first byte is not. U+200B, U+180E and U+FEFF are not spaces.
  const std::vector<Case> cases = {
      {"", false},       {" \u0301", true}, {"\r\n", true},
      {"a ", false},     {"\u200B", false}, {"\u180E", false},
      {"\uFEFF", false}, {"\xFF ", false},  {"\u3000\u0301", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wenu::is_space_grapheme(c.cluster), c.space) << c.cluster;
}

TEST(SplitWords, SeparatesOnSpaceClustersOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"  hello   world  ", {"hello", "world"}},
      {"", {}},
      {" \t\r\n \n\u00A0", {}},
      {"a\u00A0b", {"a", "b"}},
      {"a\u3000b", {"a", "b"}},
      {"a\u2028b", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\u200Bb", {"a\u200Bb"}},
      {"a \u0301b", {"a", "b"}},
      {"cafe\u0301\u0327 x", {"cafe\u0301\u0327", "x"}},
      {"\U0001F469\u200D\U0001F4BB ok", {"\U0001F469\u200D\U0001F4BB", "ok"}},
      {"\u65E5\u672C\u8A9E", {"\u65E5\u672C\u8A9E"}},
  };
  for (const Case& c : cases) {
    const auto views = wenu::split_words(c.text);
    std::vector<std::string> words(views.begin(), views.end());
    EXPECT_EQ(words, c.words) << c.text;
    // Each word must be a view into the input, not a copy.
    for (std::string_view w : views) {
      EXPECT_GE(w.data(), c.text.data());
      EXPECT_LE(w.data() + w.size(), c.text.data() + c.text.size());
    }
  }
}

TEST(FindGraphemes, MatchesOnlyWholeClusters) {
  struct Case {
    std::string haystack;
    std::string needle;
    std::vector<MatchRange> ranges;
  };
  const std::vector<Case> cases = {
      {"e\u0301", "e", {}},
      {"\"\u0301\"", "\"", {{3, 4}}},
      {"ab\u0301ab", "ab", {{4, 6}}},
      {"\u0600aaa", "aa", {{3, 5}}},
      {"aaa", "aa", {{0, 2}}},
      {"aaaa", "aa", {{0, 2}, {2, 4}}},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1F7\U0001F1E9", {}},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1E9\U0001F1EA", {{8, 16}}},
      {"abc", "", {}},
      {"", "a", {}},
      {"a\"b\"", "\"", {{1, 2}, {3, 4}}},
      {"x\r\ny", "\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wenu::find_graphemes(c.haystack, c.needle), c.ranges)
        << c.haystack << " / " << c.needle;
  }
}

TEST(ReplaceGraphemes, ReplacesWholeClustersOnly) {
  struct Case {
    std::string text, needle, replacement, result;
  };
  const std::vector<Case> cases = {
      {"\"word\"", "\"", "", "word"},
      {"plain", "\"", "", "plain"},
      {"abc", "", "x", "abc"},
      {"", "\"", "", ""},
      {"50%_\\", "%", "\\%", "50\\%_\\"},
      {"a\\b\\", "\\", "\\\\", "a\\\\b\\\\"},
      {"%\u0301", "%", "\\%", "%\u0301"},
      {"\"\u0301\"", "\"", "", "\"\u0301"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wenu::replace_graphemes(c.text, c.needle, c.replacement), c.result) << c.text;
  }
}

}  // namespace
