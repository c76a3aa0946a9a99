/*
 * Tests how Words::load picks a bundle's table by language tag and how text() looks keys up, then
 * checks which JSON texts parse_table accepts. Only an exact tag from a fixed list keeps its own
 * table; any other tag falls back to English, and an unknown bundle gives an empty table. text()
 * matches keys byte for byte and returns the key itself when there is no entry. Placeholders are
 * formatted only when an argument list with members is passed. parse_table accepts only one JSON
 * object whose values are all strings.
 */
#include <brinn/words.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "table_parse.h"

namespace {

using brinn::Words;

// Each listed tag keeps its own lang; text("Search") must give "Search" for each of them, whether
// from a stored entry or from the fallback to the key.
TEST(Words, LoadsTheTableOfTheLanguage) {
  const Words fr = Words::load("wenu", "fr");
  EXPECT_EQ(fr.lang, "fr");
  EXPECT_EQ(fr.text("Microphone"), "Micro");
  for (const char* tag : {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "zh-Hans", "zh-Hant"}) {
    const Words w = Words::load("wenu", tag);
    EXPECT_EQ(w.lang, tag);
    EXPECT_EQ(w.text("Search"), "Search") << tag;
  }
}

// Tag matching is exact: upper case, a lower-case script, a region suffix, a trailing space, the
// empty tag and a bare "zh" all load lang "en" and the very table that loading "en" gives.
TEST(Words, UnacceptedTagsLoadEnglish) {
  const Words en = Words::load("wenu", "en");
  for (const char* tag : {"EN", "zh-hant", "pt-BR", "", "de ", "zh"}) {
    const Words w = Words::load("wenu", tag);
    EXPECT_EQ(w.lang, "en") << tag;
    EXPECT_EQ(w.table, en.table) << tag;
  }
}

// An unknown bundle keeps the requested lang but has no entries, so text() returns the key
// unchanged; the "Wenu" load shows that bundle names are case-sensitive.
TEST(Words, UnknownBundleGivesAnEmptyTable) {
  const Words w = Words::load("other", "de");
  EXPECT_EQ(w.lang, "de");
  EXPECT_TRUE(w.table.empty());
  EXPECT_EQ(w.text("Shortcut"), "Shortcut");
  EXPECT_EQ(Words::load("Wenu", "de").table.size(), 0u);
}

// The table is set by hand, so these checks depend only on the lookup and not on any stored
// bundle.
TEST(Words, LookupComparesBytesAndLeavesPlaceholders) {
  Words w;
  w.lang = "de";
  w.table = {{"It's", "Es ist"}, {"Wait\u2026", "Warte\u2026"}, {"50%% of %@", "50%% von %@"}};
  // A key that differs only in its apostrophe, case or ellipsis misses and comes back as itself;
  // with no arguments, %% and %@ stay as stored in both hits and misses.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"It's", "Es ist"},
      {"It\u2019s", "It\u2019s"},  // other apostrophe
      {"it's", "it's"},            // other case
      {"Wait...", "Wait..."},      // other ellipsis
      {"Wait\u2026", "Warte\u2026"},
      {"50%% of %@", "50%% von %@"},  // no placeholder processing
      {"%@ missing %%", "%@ missing %%"},
      {"", ""},
  };
  // The key is streamed on failure so that the failing case can be told apart.
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(w.text(key), expected) << key;
  // With arguments the text goes through the formatter; with none it does not.
  EXPECT_EQ(w.text("50%% of %@", {brinn::WordArg::Text("x")}), "50% von x");
  // An explicitly empty argument list counts as none: the translation comes back with its %% still
  // doubled.
  EXPECT_EQ(w.text("50%% of %@", {}), "50%% von %@");
}

// The same byte-exact rule against the stored German table: the ASCII-apostrophe key and the key
// with the single ellipsis character hit, while other spellings, another case or a trailing space
// miss and return the key.
TEST(Words, StoredTableKeysMatchByteForByte) {
  const Words de = Words::load("wenu", "de");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hi, I'm Wenu", "Hallo, ich bin Wenu"},
      {"Hi, I\u2019m Wenu", "Hi, I\u2019m Wenu"},  // other apostrophe
      {"Waking the voice model\u2026", "Sprachmodell wird geweckt \u2026"},
      {"Waking the voice model...", "Waking the voice model..."},  // other ellipsis
      {"shortcut", "shortcut"},                                    // other case
      {"Shortcut ", "Shortcut "},
      {"", ""},
  };
  for (const auto& [key, expected] : cases)
    EXPECT_EQ(de.text(key), expected) << key;
}

// The one %@ in the hint takes the text argument verbatim, so "Right Alt" appears untranslated
// inside the German sentence.
TEST(Words, FormatsTheGermanShortcutHint) {
  const Words de = Words::load("wenu", "de");
  EXPECT_EQ(
      de.text("Hold %@ to talk, or tap it to start and stop", {brinn::WordArg::Text("Right Alt")}),
      "Halte Right Alt zum Sprechen, oder tipp einmal zum Starten und Stoppen");
}

// parse_table gives a Table on success and nullopt on any rejection, so every invalid case expects
// nullopt.
TEST(TableParse, AcceptsOnlyAnObjectOfStrings) {
  using Table = brinn::words_detail::Table;
  // A name for SCOPED_TRACE, the input, and either the table it must yield or nullopt for a
  // rejection.
  struct Case {
    const char* what;
    std::string json;
    std::optional<Table> expected;
  };
  // White space around the object is allowed and a repeated key keeps its later value; JSON
  // escapes, surrogate pairs included, decode to UTF-8. Anything but one object of string values
  // is rejected, as is a byte-order mark, any byte after the closing brace, a NUL, ill-formed
  // UTF-8, a lone surrogate or a raw control character.
  const std::vector<Case> cases = {
      {"members", "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}\n", Table{{"a", "1"}, {"b", "2"}}},
      {"empty object", " {} ", Table{}},
      {"repeated key keeps the later value", R"({"a":"1","b":"2","a":"3"})",
       Table{{"a", "3"}, {"b", "2"}}},
      {"escapes and non-ASCII", R"({"\u00e9\n":"\ud83c\udfa4 \"x\""})",
       Table{{"\xc3\xa9\n", "\xf0\x9f\x8e\xa4 \"x\""}}},
      {"number value", R"({"a":1})", std::nullopt},
      {"null value", R"({"a":null})", std::nullopt},
      {"bool value", R"({"a":true})", std::nullopt},
      {"nested object", R"({"a":{"b":"c"}})", std::nullopt},
      {"array value", R"({"a":["b"]})", std::nullopt},
      {"top-level array", R"(["a"])", std::nullopt},
      {"top-level string", R"("a")", std::nullopt},
      {"empty text", "", std::nullopt},
      {"only white space", " \n", std::nullopt},
      {"cut off", R"({"a":"1")", std::nullopt},
      {"trailing comma", R"({"a":"1",})", std::nullopt},
      {"text after the object", R"({"a":"1"} x)", std::nullopt},
      {"second object", R"({"a":"1"}{})", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":\"1\"}", std::nullopt},
      {"NUL after the object", std::string("{\"a\":\"1\"}\0x", 11), std::nullopt},
      {"NUL inside", std::string("{\"a\":\"1\0\"}", 10), std::nullopt},
      {"ill-formed UTF-8", "{\"a\":\"\xff\"}", std::nullopt},
      {"unpaired surrogate", R"({"a":"\ud800"})", std::nullopt},
      {"raw control character", "{\"a\":\"\x01\"}", std::nullopt},
      {"single quotes", "{'a':'1'}", std::nullopt},
  };
  // SCOPED_TRACE tags each failing comparison with the case name, since all cases share one
  // EXPECT_EQ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(brinn::words_detail::parse_table(c.json), c.expected);
  }
}

}  // namespace
