// The strict reader on settings texts, and load_settings on real files.
#include "settings/settings.h"
#include "tests/support/test_engine.h"

#include <brinn/temp_dir.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace wenu_settings {
namespace {

using Change = std::function<void(Settings&)>;

struct ReadCase {
  const char* name;
  std::string text;
  std::optional<Change> expect;  // nullopt: the text is refused
};

std::string nested_arrays(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string repeated(const std::string& part, int times) {
  std::string out;
  out.reserve(part.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i)
    out += part;
  return out;
}

Change none() {
  return [](Settings&) {};
}

Change muted() {
  return [](Settings& s) { s.muted = true; };
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kFffd = "\xEF\xBF\xBD";  // U+FFFD

std::vector<ReadCase> read_cases() {
  return {
      // The record as a whole.
      {"empty text", "", std::nullopt},
      {"whitespace only", " \n\t\r ", std::nullopt},
      {"null", "null", std::nullopt},
      {"number", "1", std::nullopt},
      {"string", "\"x\"", std::nullopt},
      {"true", "true", std::nullopt},
      {"empty object", "{}", none()},
      {"empty array", "[]", none()},
      {"byte-order mark", kBom + "{}", std::nullopt},
      {"byte-order mark after space", " " + kBom + "{}", std::nullopt},
      {"whitespace around", " \t\r\n{}\n\n  \r\n", none()},
      {"stray text after", "{} x", std::nullopt},
      {"second value after", "{}{}", std::nullopt},
      {"comma after", "{},", std::nullopt},
      {"NUL after", std::string("{}\0", 3), std::nullopt},
      {"NUL then text after", std::string("{}\0x", 4), std::nullopt},
      {"vertical tab is not whitespace", "{}\v", std::nullopt},
      {"comment", "{} // x", std::nullopt},
      // Object form.
      {"muted only", R"({"muted": true})", [](Settings& s) { s.muted = true; }},
      {"repeated key", R"({"muted": true, "muted": false})", std::nullopt},
      {"repeated optional key", R"({"mic": null, "mic": "a"})", std::nullopt},
      {"repeated mode null then text", R"({"shortcut_mode": null, "shortcut_mode": "tap"})",
       std::nullopt},
      {"mode null", R"({"shortcut_mode": null})", [](Settings& s) { s.shortcut_mode.reset(); }},
      {"pill null", R"({"muted": true, "pill": null})", std::nullopt},
      {"pill unknown text kept", R"({"pill": "left"})", [](Settings& s) { s.pill = "left"; }},
      {"escaped key", R"({"m\u0075ted": true})", [](Settings& s) { s.muted = true; }},
      {"key in other case", R"({"Muted": true})", none()},
      {"key with trailing space", R"({"muted ": true})", none()},
      {"unknown key repeated", R"({"x": 1, "x": [2], "muted": true})",
       [](Settings& s) { s.muted = true; }},
      {"unknown key deep", "{\"x\": " + nested_arrays(100000) + ", \"muted\": true}",
       [](Settings& s) { s.muted = true; }},
      {"unknown key deep objects", R"({"x": {"a": {"b": [{"c": null}]}}, "submits": true})",
       [](Settings& s) { s.submits = true; }},
      {"unknown value malformed", R"({"x": [1,], "muted": true})", std::nullopt},
      {"invalid byte in skipped string", "{\"x\": \"a\xFF\", \"muted\": true}", std::nullopt},
      {"invalid byte in skipped key", "{\"\xC0\xAF\": 1}", std::nullopt},
      {"surrogate half encoded", "{\"x\": \"\xED\xA0\x80\"}", std::nullopt},
      {"raw control in string", "{\"mic\": \"a\x01\"}", std::nullopt},
      {"raw NUL in skipped string", std::string("{\"x\": \"a") + '\0' + "b\", \"muted\": true}",
       std::nullopt},
      // Skipped values only have to be well-formed: numbers of any size, lone surrogates.
      {"skipped number over a double", R"({"x": 1e309, "muted": true})", muted()},
      {"skipped negative number over a double", R"({"x": -1e400, "muted": true})", muted()},
      {"skipped huge exponent", R"({"x": 1e999999999, "muted": true})", muted()},
      {"skipped huge negative exponent", R"({"x": 1E-999999999, "muted": true})", muted()},
      {"skipped integer of 400 digits", "{\"x\": " + std::string(400, '9') + ", \"muted\": true}",
       muted()},
      {"skipped lone high surrogate", R"({"x": "\ud800", "muted": true})", muted()},
      {"skipped lone low surrogate", R"({"x": "\udc00", "muted": true})", muted()},
      {"skipped high surrogate then letter", R"({"x": "\ud800\u0041", "muted": true})", muted()},
      {"skipped two high surrogates", R"({"x": "\uD800\uDBFF", "muted": true})", muted()},
      {"skipped high surrogate at end", R"({"x": "a\ud800", "muted": true})", muted()},
      {"skipped low then high surrogate", R"({"x": "\udc00\ud800", "muted": true})", muted()},
      {"skipped surrogates deep",
       R"({"x": [{"a": [1e400, "\udfff", {"b": -1e999}]}], "muted": true})", muted()},
      {"skipped lone surrogate key", R"({"x": {"\ud800": 1, "\udc00": {}}, "muted": true})",
       muted()},
      {"lone surrogate key at the top", R"({"\ud800": 1e400, "muted": true})", muted()},
      {"lone surrogate key beside a known name", R"({"muted\ud800": false, "muted": true})",
       muted()},
      {"lone surrogate key in shortcut",
       R"({"shortcut": {"kind": "a", "\udc00": [1e400], "key_code": 1, "modifiers": 0}})",
       [](Settings& s) {
         s.shortcut = {"a", 1, 0};
       }},
      {"lone surrogate value in heard entry extra key",
       R"({"heard": [{"heard": "w", "x": "\ud800", "word": "W"}]})",
       [](Settings& s) {
         s.heard = {{"w", "W"}};
       }},
      {"skipped surrogate and huge number 100000 deep",
       "{\"x\": " + std::string(100000, '[') + "\"\\ud800\", 1e400" + std::string(100000, ']') +
           ", \"muted\": true}",
       muted()},
      {"skipped objects 100000 deep with lone surrogate keys",
       "{\"x\": " + repeated("{\"\\udc00\": ", 100000) + "1e400" + std::string(100000, '}') +
           ", \"muted\": true}",
       muted()},
      // ... but well-formed they must be.
      {"skipped exponent without digits", R"({"x": 1e, "muted": true})", std::nullopt},
      {"skipped fraction without digits", R"({"x": 1., "muted": true})", std::nullopt},
      {"skipped leading dot", R"({"x": .5, "muted": true})", std::nullopt},
      {"skipped leading zero", R"({"x": 01, "muted": true})", std::nullopt},
      {"skipped minus alone", R"({"x": -, "muted": true})", std::nullopt},
      {"skipped plus sign", R"({"x": +1, "muted": true})", std::nullopt},
      {"skipped short escape", R"({"x": "\ud80", "muted": true})", std::nullopt},
      {"skipped short escape after high surrogate", R"({"x": "\ud800\udc0", "muted": true})",
       std::nullopt},
      {"skipped bad escape after high surrogate", R"({"x": "\ud800\x", "muted": true})",
       std::nullopt},
      {"skipped unterminated string after surrogate", R"({"x": "\ud800)", std::nullopt},
      {"skipped invalid byte after surrogate", "{\"x\": \"\\ud800\xFF\", \"muted\": true}",
       std::nullopt},
      {"invalid byte in skipped key with huge number", "{\"\xFF\": 1e400, \"muted\": true}",
       std::nullopt},
      {"skipped truncated word", R"({"x": tru, "muted": true})", std::nullopt},
      {"skipped word in capitals", R"({"x": True, "muted": true})", std::nullopt},
      {"skipped array without comma", R"({"x": [1 2], "muted": true})", std::nullopt},
      {"skipped object without value", R"({"x": {"a"}, "muted": true})", std::nullopt},
      {"skipped object with number key", R"({"x": {1: 2}, "muted": true})", std::nullopt},
      {"skipped brackets crossed", R"({"x": [}, "muted": true})", std::nullopt},
      {"missing colon", R"({"x" 1, "muted": true})", std::nullopt},
      {"unclosed record", R"({"muted": true)", std::nullopt},
      {"unclosed deep skipped value", "{\"x\": " + std::string(100000, '['), std::nullopt},
      // Known fields keep their types: a huge number is no value.
      {"bool as number over a double", R"({"muted": 1e400})", std::nullopt},
      {"key_code over a double", R"({"shortcut": ["m", 1e400, 0]})", std::nullopt},
      {"modifiers of 400 digits", "{\"shortcut\": [\"m\", 1, " + std::string(400, '9') + "]}",
       std::nullopt},
      // A surrogate escape that is not half of a pair reads as U+FFFD in every known text.
      {"text with a lone surrogate", R"({"pill": "\ud800"})", [](Settings& s) { s.pill = kFffd; }},
      {"optional text with a lone surrogate", R"({"mic": "a\udc00"})",
       [](Settings& s) { s.mic = "a" + kFffd; }},
      {"list element with a lone surrogate", R"({"words": ["a", "\ud800\u0041"]})",
       [](Settings& s) {
         s.words = {"a", kFffd + "A"};
       }},
      {"heard text with a lone surrogate", R"({"heard": [["\ud800", "W"]]})",
       [](Settings& s) {
         s.heard = {{kFffd, "W"}};
       }},
      {"shortcut kind with a lone surrogate", R"({"shortcut": ["\udbff", 1, 0]})",
       [](Settings& s) {
         s.shortcut = {kFffd, 1, 0};
       }},
      {"array form text with a lone surrogate", R"([["m", 1, 0], "\ud800"])",
       [](Settings& s) {
         s.shortcut = {"m", 1, 0};
         s.shortcut_mode = kFffd;
       }},
      {"high surrogate alone", R"({"pill": "\ud83d"})", [](Settings& s) { s.pill = kFffd; }},
      {"low surrogate alone", R"({"pill": "\ude00"})", [](Settings& s) { s.pill = kFffd; }},
      {"high surrogate then a letter escape", R"({"pill": "\ud83d\u0041b"})",
       [](Settings& s) { s.pill = kFffd + "Ab"; }},
      {"high surrogate then a short escape", R"({"pill": "\ud83d\n"})",
       [](Settings& s) { s.pill = kFffd + "\n"; }},
      {"high surrogate then an escaped backslash", R"({"pill": "\ud83d\\ude00"})",
       [](Settings& s) { s.pill = kFffd + "\\ude00"; }},
      {"high surrogate at the end", R"({"pill": "cut \ud83d"})",
       [](Settings& s) { s.pill = "cut " + kFffd; }},
      {"reversed pair", R"({"pill": "\ude00\ud83d"})", [](Settings& s) { s.pill = kFffd + kFffd; }},
      {"two high surrogates", R"({"pill": "\uD800\uDBFF"})",
       [](Settings& s) { s.pill = kFffd + kFffd; }},
      {"high surrogate then a pair", R"({"pill": "\ud800\ud83d\ude00"})",
       [](Settings& s) { s.pill = kFffd + "\xF0\x9F\x98\x80"; }},
      {"lone surrogate in a key", R"({"m\ud800": true})", none()},
      // The bytes of a surrogate stay ill-formed UTF-8, and a bad escape after one stays bad.
      {"surrogate bytes in a known text", "{\"pill\": \"\xED\xA0\x80\"}", std::nullopt},
      {"high surrogate then a bad escape", R"({"pill": "\ud800\x"})", std::nullopt},
      {"high surrogate then a short hex escape", R"({"pill": "\ud800\udc0"})", std::nullopt},
      {"high surrogate then a raw control", "{\"pill\": \"\\ud800\x01\"}", std::nullopt},
      // Escapes in known texts.
      {"surrogate pair decoded", R"({"mic": "\ud83d\ude00"})",
       [](Settings& s) { s.mic = "\xF0\x9F\x98\x80"; }},
      {"escapes decoded", R"({"mic": "\"\\\/\b\f\n\r\t\u00e9\u00C9\u20ac"})",
       [](Settings& s) { s.mic = "\"\\/\b\f\n\r\t\xC3\xA9\xC3\x89\xE2\x82\xAC"; }},
      {"escaped NUL kept", R"({"mic": "a\u0000b"})",
       [](Settings& s) { s.mic = std::string("a\0b", 3); }},
      {"raw DEL and non-ASCII kept", "{\"pill\": \"\x7F\xC3\xA9\"}",
       [](Settings& s) { s.pill = "\x7F\xC3\xA9"; }},
      {"trailing comma in record", R"({"muted": true,})", std::nullopt},
      {"trailing comma in list", R"({"words": ["a",]})", std::nullopt},
      {"trailing comma in shortcut",
       R"({"shortcut": {"kind": "modifier", "key_code": 1, "modifiers": 0,}})", std::nullopt},
      // Types.
      {"bool as number", R"({"muted": 1})", std::nullopt},
      {"bool as string", R"({"muted": "true"})", std::nullopt},
      {"bool as null", R"({"muted": null})", std::nullopt},
      {"text as number", R"({"pill": 1})", std::nullopt},
      {"optional text as bool", R"({"mic": false})", std::nullopt},
      {"list null", R"({"words": null})", std::nullopt},
      {"list element null", R"({"words": ["a", null]})", std::nullopt},
      {"list element nested", R"({"words": [["a"]]})", std::nullopt},
      {"list as object", R"({"words": {}})", std::nullopt},
      {"list keeps order and repeats", R"({"words": ["b", "a", "b", ""]})",
       [](Settings& s) {
         s.words = {"b", "a", "b", ""};
       }},
      {"record as bool", R"({"shortcut": true})", std::nullopt},
      {"scalar field as array", R"({"muted": []})", std::nullopt},
      // shortcut.
      {"shortcut object", R"({"shortcut": {"modifiers": 8, "kind": "fn", "key_code": 63}})",
       [](Settings& s) {
         s.shortcut = {"fn", 63, 8};
       }},
      {"shortcut array", R"({"shortcut": ["modifier", 59, 0]})",
       [](Settings& s) {
         s.shortcut = {"modifier", 59, 0};
       }},
      {"shortcut missing modifiers", R"({"shortcut": {"kind": "modifier", "key_code": 61}})",
       std::nullopt},
      {"shortcut repeated key",
       R"({"shortcut": {"kind": "a", "kind": "b", "key_code": 1, "modifiers": 0}})", std::nullopt},
      {"shortcut unknown key",
       R"({"shortcut": {"kind": "a", "x": {"y": []}, "key_code": 1, "modifiers": 0}})",
       [](Settings& s) {
         s.shortcut = {"a", 1, 0};
       }},
      {"shortcut array short", R"({"shortcut": ["modifier", 59]})", std::nullopt},
      {"shortcut array long", R"({"shortcut": ["modifier", 59, 0, 0]})", std::nullopt},
      {"shortcut null", R"({"shortcut": null})", std::nullopt},
      // Integer limits.
      {"key_code 0", R"({"shortcut": ["m", 0, 0]})",
       [](Settings& s) {
         s.shortcut = {"m", 0, 0};
       }},
      {"key_code 65535", R"({"shortcut": ["m", 65535, 0]})",
       [](Settings& s) {
         s.shortcut = {"m", 65535, 0};
       }},
      {"key_code 65536", R"({"shortcut": ["m", 65536, 0]})", std::nullopt},
      {"key_code -1", R"({"shortcut": ["m", -1, 0]})", std::nullopt},
      {"key_code -0", R"({"shortcut": ["m", -0, 0]})", std::nullopt},
      {"key_code 61.0", R"({"shortcut": ["m", 61.0, 0]})", std::nullopt},
      {"key_code 6.1e1", R"({"shortcut": ["m", 6.1e1, 0]})", std::nullopt},
      {"key_code 1e2", R"({"shortcut": ["m", 1e2, 0]})", std::nullopt},
      {"key_code string", R"({"shortcut": ["m", "61", 0]})", std::nullopt},
      {"key_code leading zero", R"({"shortcut": ["m", 061, 0]})", std::nullopt},
      {"key_code plus", R"({"shortcut": ["m", +61, 0]})", std::nullopt},
      {"modifiers max", R"({"shortcut": ["m", 1, 18446744073709551615]})",
       [](Settings& s) {
         s.shortcut = {"m", 1, 18446744073709551615ull};
       }},
      {"modifiers over max", R"({"shortcut": ["m", 1, 18446744073709551616]})", std::nullopt},
      {"modifiers negative", R"({"shortcut": ["m", 1, -3]})", std::nullopt},
      // heard.
      {"heard array entry", R"({"heard": [["wenu", "Wenu"]]})",
       [](Settings& s) {
         s.heard = {{"wenu", "Wenu"}};
       }},
      {"heard object entry with extra key", R"({"heard": [{"word": "W", "x": 1, "heard": "w"}]})",
       [](Settings& s) {
         s.heard = {{"w", "W"}};
       }},
      {"heard one-element array", R"({"heard": [["w"]]})", std::nullopt},
      {"heard three-element array", R"({"heard": [["w", "W", "x"]]})", std::nullopt},
      {"heard without word", R"({"heard": [{"heard": "w"}]})", std::nullopt},
      {"heard repeated key", R"({"heard": [{"heard": "w", "word": "W", "word": "V"}]})",
       std::nullopt},
      {"heard entry null", R"({"heard": [null]})", std::nullopt},
      {"heard entry string", R"({"heard": ["w"]})", std::nullopt},
      {"heard null", R"({"heard": null})", std::nullopt},
      // Array form.
      {"array of ten",
       R"([["fn", 63, 8], "tap", false, true, false, true, false, ["a"], ["b"], true])",
       [](Settings& s) {
         s.shortcut = {"fn", 63, 8};
         s.shortcut_mode = "tap";
         s.confirm_cancel = false;
         s.submits = true;
         s.keeps_history = false;
         s.polish = true;
         s.paragraphs = false;
         s.paragraphs_always = {"a"};
         s.paragraphs_never = {"b"};
         s.muted = true;
       }},
      {"array of sixteen",
       R"([["m", 1, 2], null, true, false, true, false, true, [], [], false, "mic", ["w"],
           [["h", "w"]], "top", false, true])",
       [](Settings& s) {
         s.shortcut = {"m", 1, 2};
         s.shortcut_mode.reset();
         s.mic = "mic";
         s.words = {"w"};
         s.heard = {{"h", "w"}};
         s.pill = "top";
         s.updates = false;
         s.welcomed = true;
       }},
      {"array of seventeen",
       R"([["m", 1, 2], null, true, false, true, false, true, [], [], false, "mic", ["w"],
           [["h", "w"]], "top", false, true, true])",
       std::nullopt},
      {"array second null", R"([["m", 1, 2], null])",
       [](Settings& s) {
         s.shortcut = {"m", 1, 2};
         s.shortcut_mode.reset();
       }},
      {"array third null", R"([["m", 1, 2], "both", null])", std::nullopt},
      {"array trailing comma", R"([["m", 1, 2],])", std::nullopt},
  };
}

class ReadText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadText, GivesTheRecordOrRefuses) {
  const ReadCase& c = GetParam();
  std::optional<Settings> got = parse_settings(c.text);
  if (!c.expect) {
    EXPECT_FALSE(got.has_value());
    return;
  }
  ASSERT_TRUE(got.has_value());
  Settings want = Settings::defaults();
  (*c.expect)(want);
  EXPECT_EQ(*got, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadText, ::testing::ValuesIn(read_cases()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  }
  return n;
});

// Each key alone, with a value unlike its default, lands in the field of its name and in no
// other; the nested keys are given in reverse order.
TEST(ReadText, EachKeyIsReadIntoTheFieldOfItsName) {
  struct KeyCase {
    const char* key;
    const char* value;
    Change change;
  };
  const std::vector<KeyCase> cases = {
      {"shortcut", R"({"modifiers": 9, "key_code": 7, "kind": "k"})",
       [](Settings& s) {
         s.shortcut = {"k", 7, 9};
       }},
      {"shortcut_mode", R"("m")", [](Settings& s) { s.shortcut_mode = "m"; }},
      {"confirm_cancel", "false", [](Settings& s) { s.confirm_cancel = false; }},
      {"submits", "true", [](Settings& s) { s.submits = true; }},
      {"keeps_history", "false", [](Settings& s) { s.keeps_history = false; }},
      {"polish", "true", [](Settings& s) { s.polish = true; }},
      {"paragraphs", "false", [](Settings& s) { s.paragraphs = false; }},
      {"paragraphs_always", R"(["pa"])", [](Settings& s) { s.paragraphs_always = {"pa"}; }},
      {"paragraphs_never", R"(["pn"])", [](Settings& s) { s.paragraphs_never = {"pn"}; }},
      {"muted", "true", [](Settings& s) { s.muted = true; }},
      {"mic", R"("mi")", [](Settings& s) { s.mic = "mi"; }},
      {"words", R"(["w"])", [](Settings& s) { s.words = {"w"}; }},
      {"heard", R"([{"word": "W", "heard": "h"}])",
       [](Settings& s) {
         s.heard = {{"h", "W"}};
       }},
      {"pill", R"("p")", [](Settings& s) { s.pill = "p"; }},
      {"updates", "false", [](Settings& s) { s.updates = false; }},
      {"welcomed", "true", [](Settings& s) { s.welcomed = true; }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    Settings want = Settings::defaults();
    c.change(want);
    ASSERT_NE(want, Settings::defaults());
    EXPECT_EQ(parse_settings("{\"" + std::string(c.key) + "\": " + c.value + "}"), want);
  }
}

TEST(Defaults, HoldTheDocumentedValues) {
  Settings s = Settings::defaults();
  EXPECT_EQ(s.shortcut, (ShortcutConfig{"modifier", 61, 0}));
  EXPECT_EQ(s.shortcut_mode, "both");
  EXPECT_TRUE(s.confirm_cancel);
  EXPECT_FALSE(s.submits);
  EXPECT_TRUE(s.keeps_history);
  EXPECT_FALSE(s.polish);
  EXPECT_TRUE(s.paragraphs);
  EXPECT_FALSE(s.muted);
  EXPECT_FALSE(s.mic.has_value());
  EXPECT_TRUE(s.paragraphs_always.empty() && s.paragraphs_never.empty() && s.words.empty() &&
              s.heard.empty());
  EXPECT_EQ(s.pill, "bottom");
  EXPECT_TRUE(s.updates);
  EXPECT_FALSE(s.welcomed);
}

// load_settings on what lies on disk: any fault gives the defaults, and nothing is created.
TEST(LoadSettings, FallsBackToDefaultsAndOnlyReads) {
  wenu_test::TempDir tmp;
  Settings muted = Settings::defaults();
  muted.muted = true;

  struct DiskCase {
    const char* name;
    std::function<std::string()> prepare;  // returns the configuration directory
    Settings want;
  };
  auto write = [&](const std::string& dir, const std::string& text) {
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/settings.json", std::ios::binary) << text;
    return dir;
  };
  std::vector<DiskCase> cases = {
      {"no directory", [&] { return tmp / "missing/config"; }, Settings::defaults()},
      {"no file",
       [&] {
         ::mkdir((tmp / "nofile").c_str(), 0700);
         return tmp / "nofile";
       },
       Settings::defaults()},
      {"good file", [&] { return write(tmp / "good", R"({"muted": true})"); }, muted},
      {"trailing slash", [&] { return write(tmp / "slash", R"({"muted": true})") + "/"; }, muted},
      {"empty file", [&] { return write(tmp / "empty", ""); }, Settings::defaults()},
      {"byte-order mark", [&] { return write(tmp / "bom", kBom + R"({"muted": true})"); },
       Settings::defaults()},
      {"NUL inside", [&] { return write(tmp / "nul", std::string("{\"muted\": true}\0", 16)); },
       Settings::defaults()},
      {"file is a directory",
       [&] {
         ::mkdir((tmp / "isdir").c_str(), 0700);
         ::mkdir((tmp / "isdir/settings.json").c_str(), 0700);
         return tmp / "isdir";
       },
       Settings::defaults()},
      {"file is a FIFO",
       [&] {
         ::mkdir((tmp / "fifo").c_str(), 0700);
         ::mkfifo((tmp / "fifo/settings.json").c_str(), 0600);
         return tmp / "fifo";
       },
       Settings::defaults()},
      {"file is an endless device",
       [&] {
         ::mkdir((tmp / "zero").c_str(), 0700);
         ::symlink("/dev/zero", (tmp / "zero/settings.json").c_str());
         return tmp / "zero";
       },
       Settings::defaults()},
      {"file is a symlink to a good file",
       [&] {
         write(tmp / "target", R"({"muted": true})");
         ::mkdir((tmp / "link").c_str(), 0700);
         ::symlink((tmp / "target/settings.json").c_str(), (tmp / "link/settings.json").c_str());
         return tmp / "link";
       },
       muted},
      {"large file of spaces",
       [&] { return write(tmp / "large", R"({"muted": true})" + std::string(1 << 20, ' ')); },
       muted},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = c.prepare();
    EXPECT_EQ(load_settings(dir), c.want);
  }
  struct stat st {};
  EXPECT_NE(::stat((tmp / "missing").c_str(), &st), 0) << "load created a directory";
}

// A sparse file claiming more bytes than a text can hold (tmpfs allows exabytes) reads as
// "no memory for the contents": the defaults, not an abort.
TEST(LoadSettings, FileLargerThanAnyTextGivesDefaults) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process on an allocation this large instead of "
                  "failing it";
#endif
  if (!std::filesystem::is_directory("/dev/shm"))
    GTEST_SKIP() << "no /dev/shm";
  brinn::testing::TempDir shm("wenu-test", "/dev/shm");
  const std::string dir = shm.path().string();
  std::string file = dir + "/settings.json";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  bool sized = fd >= 0 && ::ftruncate(fd, off_t{5} << 60) == 0;
  if (fd >= 0)
    ::close(fd);
  if (sized) {
    EXPECT_EQ(load_settings(dir), Settings::defaults());
  }
  if (!sized)
    GTEST_SKIP() << "this file system takes no 5 EiB sparse file";
}

}  // namespace
}  // namespace wenu_settings
