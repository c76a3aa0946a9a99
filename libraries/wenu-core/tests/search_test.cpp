// Word search: the FTS prefix phrases and the substring scan for unspaced scripts.
#include <gtest/gtest.h>
#include <wenu/history.h>

#include "../src/inspection.h"
#include "test_support.h"

namespace {

using wenu::History;
using wenu::HistoryReader;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

constexpr const char* kFtsSql =
    "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC";
constexpr const char* kLikeOneWord =
    "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') ORDER BY "
    "id DESC";
constexpr const char* kLikeTwoWords =
    "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') AND "
    "(text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') ORDER BY id DESC";

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    // Row k + 1 is rows[k].
    const std::vector<Dictation> rows = {
        {"hello world", "Mail"},
        {"the world says hello"},
        {"say ab here"},
        {"AND OR NOT NEAR (xq) kk:jj ^cc -dd ee*ff"},
        {"quarterly report", "Spreadsheet"},
        {"\u65E5\u672C 100% \u5B8C\u4E86"},
        {"\u65E5\u672C 1000 \u4EF6"},
        {"\u65E5\u672C a_b"},
        {"\u65E5\u672C axb"},
        {"\u65E5\u672C c\\d"},
        {"\u65E5\u672C cd"},
        {"\u65E5\u672C xyz\u0301"},
        {"\u4F1A\u8B70 notes", "Calendar"},
        {"\u6771\u4EAC visit plan"},
        {"\u6771\u4EAC\u30BF\u30EF\u30FC\u306B\u884C\u304D\u307E\u3057\u305F"},
        {"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"},
        {"\uC548\uB155\uD558\uC138\uC694 \uC5EC\uB7EC\uBD84"},
        {"\u65E5\u672C xab"},
        {"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "Telegram"},
        {"caf\u00E9 cr\u00E8me"},
        {"100% sure_thing"},
        {"\u65E5\u672C q\u0301"},
        {"zzz other"},
        {"plain"},
    };
    EngineDb engine(path_);
    engine.insert_all(rows);
  }

  HistoryReader reader() {
    auto made = history_.reader();
    if (!made.ok() || !made->has_value())
      throw std::runtime_error("no reader");
    return std::move(**made);
  }

  TempDir dir_;
  fs::path path_ = dir_ / "History.sqlite";
  History history_{path_};
};

TEST_F(Search, FindsRowsHoldingEveryWord) {
  struct Case {
    std::string query;
    Ids ids;
  };
  const std::vector<Case> cases = {
      {"hell", {2, 1}},
      {"wor hel", {2, 1}},
      {"\"hello world\"", {2, 1}},  // quotes removed: no phrase search
      {"a\"b", {3}},
      {"NOT", {13, 4}},  // a prefix of "notes" too
      {"NEAR", {4}},
      {"OR", {4}},
      {"NOT hello", {}},
      {"(xq)", {4}},
      {"kk:jj", {4}},
      {"^cc", {4}},
      {"-dd", {4}},
      {"ee*ff", {4}},
      {"report spread", {5}},  // one word in text, one in app
      {"\u4F1A\u8B70 calendar", {13}},
      {"\u4EAC plan", {14}},  // a part of a CJK run: only the scan finds it
      {"\u30BF\u30EF\u30FC", {15}},
      {"\u0E2A\u0E27\u0E31\u0E2A", {16}},
      {"\uB155\uD558", {17}},
      {"\u043F\u0440\u0438\u0432\u0435\u0442", {19}},
      {"telegr", {19}},
      {"cafe creme", {20}},
      // Literal wildcards in the scan.
      {"\u65E5\u672C 100%", {6}},
      {"\u65E5\u672C a_b", {8}},
      {"\u65E5\u672C c\\d", {10}},
      // A wildcard or backslash that shares its cluster with a mark keeps its meaning.
      {"\u65E5\u672C x%\u0301", {12}},
      {"\u65E5\u672C y_\u0301", {12}},
      {"\u65E5\u672C q\\\u0301", {22}},
      // The index sees wildcards as plain characters inside the phrase.
      {"100%", {21, 7, 6}},
      {"sure_thing", {21}},
      // A NUL: the scan keeps the part before it; the index query breaks.
      {std::string("\u65E5\u672C ab\0zz", 12), {18}},
      {std::string("hel\0lo", 6), {}},
      // A quote sharing its cluster with a mark stays, as text inside its phrase:
      // it can never close the phrase, so typed operators stay words.
      {"\"\u0301hello", {2, 1}},
      {"zzz\"\u0301", {23}},
      {"zzz\"\u0301 OR hello\"\u0301", {}},
      {"zzz\"\u0301 NOT hello\"\u0301", {}},
      {"\"\u0301 OR plain \"\u0301", {}},
      {"plain\"\u0301 OR\"\u0301 zzz", {}},
      {"\"\u0301\"\u0301 NEAR(hello zzz)", {}},
      {"x\"\u0301* OR \"\u0301plain", {}},
  };
  HistoryReader r = reader();
  for (const Case& c : cases)
    EXPECT_EQ(r.search(c.query), c.ids) << c.query;
}

TEST_F(Search, ChoosesTheScanForUnspacedScriptsOnly) {
  struct Case {
    std::string query;
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"hello", kFtsSql},
      {"\u043C\u0438\u0440", kFtsSql},              // Cyrillic
      {"\u03BA\u03B1\u03BB\u03B7", kFtsSql},        // Greek
      {"\u0645\u0631\u062D\u0628\u0627", kFtsSql},  // Arabic
      {"\U0001F600", kFtsSql},
      {"\uFF76\uFF80\uFF76\uFF85", kFtsSql},  // halfwidth katakana
      {"a\u3001b", kFtsSql},                  // CJK punctuation
      {"\U00020000", kFtsSql},                // ideograph beyond U+FFFF
      {"\u0DFF\u0E80\u303F\u3100\u33FF\u4DC0\uA000\uABFF\uD7B0\uFB00", kFtsSql},
      {"\u0E00", kLikeOneWord},
      {"\u0E7F", kLikeOneWord},
      {"\u3040", kLikeOneWord},
      {"\u30FF", kLikeOneWord},
      {"\u3400", kLikeOneWord},
      {"\u4DBF", kLikeOneWord},
      {"\u4E00", kLikeOneWord},
      {"\u9FFF", kLikeOneWord},
      {"\uAC00", kLikeOneWord},
      {"\uD7AF", kLikeOneWord},
      {"\uF900", kLikeOneWord},
      {"\uFAFF", kLikeOneWord},
      {"x\u3072y", kLikeOneWord},
      {"\u6771\u4EAC visit", kLikeTwoWords},
      {"visit \u0E2A", kLikeTwoWords},
  };
  for (const Case& c : cases) {
    HistoryReader r = reader();
    (void)r.search(c.query);
    ASSERT_EQ(wenu::connection(r).statements.size(), 1u) << c.query;
    EXPECT_EQ(wenu::connection(r).statements.begin()->first, c.sql) << c.query;
  }
}

TEST_F(Search, QueriesWithoutWordsRunNothing) {
  for (const std::string query : {"", "   ", "\t\r\n\u00A0\u3000", "\"", "\"\"  \" \"\""}) {
    HistoryReader r = reader();
    EXPECT_TRUE(r.search(query).empty()) << query;
    EXPECT_TRUE(wenu::connection(r).statements.empty()) << query;
  }
}

TEST(SearchOrder, IdsComeHighestFirstWithoutALimit) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  std::vector<Dictation> rows;
  for (int k = 0; k < 300; ++k) {
    rows.push_back(k % 2 ? Dictation{"bulk item \u4EF6"} : Dictation{"other"});
  }
  engine.insert_all(rows);
  History history(path);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  Ids expected;
  for (std::int64_t id = 300; id >= 2; id -= 2)
    expected.push_back(id);
  EXPECT_EQ((*reader)->search("bulk"), expected);
  EXPECT_EQ((*reader)->search("\u4EF6 ite"), expected);
}

}  // namespace
