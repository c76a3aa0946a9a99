// The limited search: the statement carries the limit, and the ids are exactly the
// first ones of the unlimited search.
#include <gtest/gtest.h>
#include <wenu/history.h>

#include <cstdint>
#include <limits>
#include <random>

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

// Latin words made of syllables, ranked: word 0 is the most common.
std::vector<std::string> latin_words(std::size_t count) {
  const char* syllables[] = {"ta", "re", "mo", "ki", "lu", "sen", "dor", "va", "pi", "nel"};
  std::vector<std::string> words;
  for (std::size_t k = 0; words.size() < count; ++k) {
    std::string w = syllables[k % 10];
    w += syllables[(k / 10) % 10];
    if (k >= 100)
      w += syllables[(k / 100) % 10];
    words.push_back(w);
  }
  return words;
}

// Two-ideograph words, ranked the same way.
std::vector<std::string> cjk_words() {
  return {"\u65E5\u672C", "\u4F1A\u8B70", "\u6771\u4EAC", "\u5B8C\u4E86", "\u96FB\u8A71",
          "\u4ED5\u4E8B", "\u5929\u6C17", "\u6599\u7406", "\u65C5\u884C", "\u97F3\u697D",
          "\u6620\u753B", "\u672C\u5C4B", "\u5B66\u6821", "\u5199\u771F", "\u624B\u7D19"};
}

// A rank drawn with weight 1 / (rank + 1), from the generator's raw output.
std::size_t zipf_rank(std::mt19937& random, std::size_t count) {
  double total = 0;
  for (std::size_t r = 0; r < count; ++r)
    total += 1.0 / static_cast<double>(r + 1);
  double point = static_cast<double>(random()) / static_cast<double>(std::mt19937::max()) * total;
  for (std::size_t r = 0; r < count; ++r) {
    point -= 1.0 / static_cast<double>(r + 1);
    if (point <= 0)
      return r;
  }
  return count - 1;
}

// About 3000 dictations as the engine writes them: Latin sentences, a tenth of them
// CJK runs written without spaces, some apps, and repeated rows with the same time.
std::vector<Dictation> engine_rows() {
  std::mt19937 random(20261215);
  const std::vector<std::string> latin = latin_words(400);
  const std::vector<std::string> cjk = cjk_words();
  const char* apps[] = {"Mail", "Editor", "Terminal", "Chat"};
  std::vector<Dictation> rows;
  for (int k = 0; k < 3000; ++k) {
    const double at = 1.7e9 + k * 30.0;
    std::string text;
    if (k % 10 == 3) {
      for (int w = 0; w < 4; ++w)
        text += cjk[zipf_rank(random, cjk.size())];
      text += "\u3002";
    } else {
      for (int w = 0; w < 6; ++w) {
        if (w > 0)
          text += ' ';
        text += latin[zipf_rank(random, latin.size())];
      }
    }
    std::optional<std::string> app;
    if (k % 3 != 0)
      app = apps[random() % 4];
    rows.push_back({text, app, at});
    if (k % 97 == 0) {
      for (int copy = 0; copy < 3; ++copy)
        rows.push_back({text, app, at});  // ties in everything but the id
    }
  }
  return rows;
}

class LimitedSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    EngineDb engine(*dir_ / "History.sqlite");
    engine.insert_all(engine_rows());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  HistoryReader reader() {
    auto made = history_.reader();
    if (!made.ok() || !made->has_value())
      throw std::runtime_error("no reader");
    return std::move(**made);
  }

  static TempDir* dir_;
  History history_{*dir_ / "History.sqlite"};
};

TempDir* LimitedSearch::dir_ = nullptr;

TEST_F(LimitedSearch, GivesTheFirstIdsOfTheUnlimitedSearch) {
  const std::vector<std::string> latin = latin_words(400);
  const std::vector<std::string> cjk = cjk_words();
  const std::vector<std::string> queries = {
      latin[0],                   // common
      latin[1] + " " + latin[0],  // two common words
      latin[5],                   // fewer
      latin[120],                 // rare
      latin[399],                 // rarest
      "t",                        // a one-letter prefix
      "ta",                       // a prefix of many words
      latin[0].substr(0, 3),      // a prefix
      "mail",                     // found in the app only
      latin[2] + " edit",         // text and app
      cjk[0],                     // common CJK word: the scan
      cjk[14],                    // rare CJK word
      "\u672C",                   // one ideograph, inside words
      cjk[0] + " " + cjk[1],      // two CJK words
      cjk[0] + " chat",           // CJK and Latin: the scan for both
      "\u3002",                   // punctuation: the index, nothing
      "zzzz",                     // nothing
      "\"" + latin[0] + "\"",     // quotes removed
      latin[0] + "\"\u0301",      // a quote kept inside the phrase
  };
  std::size_t many = 0;
  std::size_t few = 0;
  HistoryReader r = reader();
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    const Ids all = r.search(query);
    (all.size() > 100 ? many : few) += 1;
    const std::size_t size = all.size();
    for (std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{99}, std::size_t{100},
                              std::size_t{101}, size > 0 ? size - 1 : 0, size, size + 1,
                              std::size_t{1} << 40, std::numeric_limits<std::size_t>::max()}) {
      SCOPED_TRACE(limit);
      const Ids first(all.begin(),
                      all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, size)));
      EXPECT_EQ(r.search(query, limit), first);
    }
    EXPECT_TRUE(r.search(query, 0).empty());
  }
  // The data holds both kinds: queries cut by the limit and queries under it.
  EXPECT_GE(many, 8u);
  EXPECT_GE(few, 5u);
}

TEST_F(LimitedSearch, TheStatementCarriesTheLimit) {
  struct Case {
    std::string query;
    std::string sql;
  };
  const std::vector<Case> cases = {
      {"tare",
       "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC LIMIT ?"},
      {"\u65E5\u672C",
       "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') ORDER "
       "BY id DESC LIMIT ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    HistoryReader r = reader();
    EXPECT_EQ(r.search(c.query, 100).size(), 100u);
    ASSERT_EQ(wenu::connection(r).statements.size(), 1u);
    EXPECT_EQ(wenu::connection(r).statements.begin()->first, c.sql);
  }
  // A limit of 0 runs nothing.
  HistoryReader r = reader();
  EXPECT_TRUE(r.search("tare", 0).empty());
  EXPECT_TRUE(wenu::connection(r).statements.empty());
}

}  // namespace
