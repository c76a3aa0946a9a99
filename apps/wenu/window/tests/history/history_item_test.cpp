// The pieces of one history item: its age text, the age from two clock readings,
// the compact JSON of a list, and the trimming of the search text.
#include "commands/history/history_item.h"
#include "commands/history/query_trim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using wenu_window::age_seconds;
using wenu_window::age_text;
using wenu_window::history_item;
using wenu_window::history_items_json;
using wenu_window::HistoryItem;
using wenu_window::trim_white_space;

// kMax is the largest age `age_seconds` can return and the clamp value for infinite or oversized
// differences.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// An age under 60 seconds is "now", and each larger unit is cut down to whole units. For example,
// kMax / 86400 = 213503982334601 with 25215 left over, so kMax gives "213503982334601d".
TEST(AgeText, EachUnitStartsAtItsEdge) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "now"},
      {59, "now"},
      {60, "1m"},
      {119, "1m"},
      {3599, "59m"},
      {3600, "1h"},
      {86399, "23h"},
      {86400, "1d"},
      {90000, "1d"},
      {172800, "2d"},
      {kMax, "213503982334601d"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(age_text(seconds), text) << seconds;
  }
}

// The age is now minus at, cut toward zero. A negative or NaN difference gives 0, and an infinite
// one, or one of 2^64 or more, gives kMax. 2^53 is exact in a double, so it passes through
// unchanged.
TEST(AgeSeconds, CutsTowardZeroAndClampsTheRest) {
  struct Case {
    double now, at;
    std::uint64_t age;
  };
  const std::vector<Case> cases = {
      {1000.9, 1000.0, 0},     // under a second
      {1059.999, 1000.0, 59},  // cut, never rounded up
      {1060.0, 1000.0, 60},
      {1000.0, 2000.0, 0},  // dated in the future
      {1000.0, 1000.0, 0},
      {kNaN, 0, 0},
      {1000.0, kNaN, 0},
      {1000.0, kInf, 0},
      {kInf, 0, kMax},
      {0, -kInf, kMax},
      {1e300, 0, kMax},  // beyond 64 bits
      {18446744073709551616.0, 0, kMax},
      {9007199254740992.0, 0, 9007199254740992u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(age_seconds(c.now, c.at), c.age) << c.now << " - " << c.at;
  }
}

// `at` carries a quarter second, so cut-down ages such as 59.99 become "now" even with a
// fractional timestamp, and an entry an hour in the future also shows "now".
TEST(HistoryItemWhen, AgesAtTheUnitEdges) {
  const double at = 1700000000.25;
  const std::vector<std::pair<double, std::string>> cases = {
      {59.99, "now"},    {60.0, "1m"},    {3599.99, "59m"}, {3600.0, "1h"},
      {86399.99, "23h"}, {86400.0, "1d"}, {90000.0, "1d"},  {-3600.0, "now"},
  };
  for (const auto& [age, when] : cases) {
    // The HistoryEntry fields go in the order id, text, at, app, and the last line of the test
    // checks that id, text and app are copied unchanged into the item.
    wenu::HistoryEntry entry{7, "t", at, std::nullopt};
    EXPECT_EQ(history_item(entry, at + age).when, when) << age;
  }
  wenu::HistoryEntry entry{-4, "text", at, std::string("App")};
  HistoryItem item = history_item(entry, at + 61);
  EXPECT_EQ(item.id, -4);
  EXPECT_EQ(item.text, "text");
  EXPECT_EQ(item.app, std::optional<std::string>("App"));
  EXPECT_EQ(item.when, "1m");
}

TEST(HistoryItemsJson, CompactWithKeysInOrder) {
  EXPECT_EQ(history_items_json({}), "[]");
  const std::vector<HistoryItem> items = {
      {-9223372036854775807 - 1, "a \"q\" \\ / \n\t\x01 \xC3\xA9\xE4\xB8\x96", std::nullopt, "now"},
      {42, "", std::string(""), "3d"},
      {9223372036854775807, "x", std::string("Term \xF0\x9F\x98\x80"), "5m"},
  };
  EXPECT_EQ(history_items_json(items),
            "[{\"id\":-9223372036854775808,\"text\":\"a \\\"q\\\" \\\\ / \\n\\t\\u0001 "
            "\xC3\xA9\xE4\xB8\x96\",\"app\":null,\"when\":\"now\"},"
            "{\"id\":42,\"text\":\"\",\"app\":\"\",\"when\":\"3d\"},"
            "{\"id\":9223372036854775807,\"text\":\"x\",\"app\":\"Term \xF0\x9F\x98\x80\","
            "\"when\":\"5m\"}]");
}

// The 25 White_Space code points, as UTF-8.
const std::vector<std::string> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Each code point is trimmed from both ends, a text made only of one of them trims to empty, and a
// run of all 25 between two letters is kept.
TEST(TrimWhiteSpace, EveryWhiteSpaceCharacterGoesFromBothEnds) {
  ASSERT_EQ(kWhiteSpace.size(), 25u);
  std::string all;
  for (const std::string& w : kWhiteSpace) {
    EXPECT_EQ(trim_white_space(w + "word" + w), "word") << w;
    EXPECT_EQ(trim_white_space(w + w), "") << w;
    all += w;
  }
  EXPECT_EQ(trim_white_space(all + "a" + all + "b" + all), "a" + all + "b");
}

// Only White_Space code points are trimmed, so zero-width characters, U+FEFF and U+2060 stay.
// Bytes that are not valid UTF-8 stay, but the spaces beside them are still trimmed; for example,
// " \xE3\x80" loses only its leading space.
TEST(TrimWhiteSpace, OtherCharactersStay) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"  two words\t", "two words"},
      {"\xE2\x80\x8B"
       "a",
       "\xE2\x80\x8B"
       "a"},                               // U+200B is not white space
      {"a\xE1\xA0\x8E", "a\xE1\xA0\x8E"},  // U+180E no longer is
      {"\xEF\xBB\xBF"
       "a ",
       "\xEF\xBB\xBF"
       "a"},                               // U+FEFF
      {" \xE2\x81\xA0 ", "\xE2\x81\xA0"},  // U+2060
      {" \xFF ", "\xFF"},                  // not UTF-8
      {" \xE3\x80", "\xE3\x80"},           // U+3000 cut short
      {"\xC2 x", "\xC2 x"},
      {std::string("\0 a", 3), std::string("\0 a", 3)},  // NUL is not white space
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(trim_white_space(in), out) << in;
  }
}

}  // namespace
