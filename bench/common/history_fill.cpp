/*
 * Builds the synthetic vocabulary and the history databases that the benchmarks search.
 * make_vocabulary draws distinct Latin words from syllables and distinct CJK words from random
 * ideographs, and the same seed gives the same words every run. pick_searches takes search terms
 * from that vocabulary by rank. fill_history lets wenu::History set up the file, then inserts rows
 * directly through SQLite in batched transactions, choosing words and apps with Zipf-like weights.
 */
#include "history_fill.h"

#include "bench_run.h"

#include <sqlite3.h>
#include <wenu/history.h>
#include <wenu/history_testing.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <unordered_set>

namespace wenu_bench {
namespace {

constexpr int kLatinWords = 6000;
constexpr int kCjkWords = 400;
constexpr int kRowsPerTransaction = 10000;

// Encodes a code point as two or three UTF-8 bytes, so callers pass values from 0x80 to 0xFFFF,
// such as the ideographs drawn below; 0x4E00 gives E4 B8 80.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
  }
  out += char(0x80 | (c & 0x3F));
  return out;
}

// Ranks k = 0.. with weight 1 / (k + 1).
std::discrete_distribution<std::size_t> zipf(std::size_t count) {
  // The weights need not sum to 1 because discrete_distribution normalizes them: with count 3,
  // ranks 0, 1 and 2 get 6/11, 3/11 and 2/11.
  std::vector<double> weights(count);
  for (std::size_t k = 0; k < count; ++k)
    weights[k] = 1.0 / double(k + 1);
  return {weights.begin(), weights.end()};
}

// Db and Insert close the connection and finalize the statement on every exit, a Failure thrown by
// fail included.
struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
  void exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      fail(std::string(sql) + ": " + sqlite3_errmsg(db));
  }
};

struct Insert {
  sqlite3_stmt* statement = nullptr;
  ~Insert() { sqlite3_finalize(statement); }
};

}  // namespace

Vocabulary make_vocabulary(std::uint32_t seed) {
  std::mt19937 rng(seed);
  static constexpr const char* kOnsets[] = {"b", "c",  "d",  "f",  "g",  "h",  "k", "l",
                                            "m", "n",  "p",  "r",  "s",  "t",  "v", "w",
                                            "z", "st", "tr", "pl", "ch", "sh", "",  "br"};
  static constexpr const char* kVowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "y"};
  static constexpr const char* kCodas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "ck"};
  std::uniform_int_distribution<int> syllables(1, 4);
  std::uniform_int_distribution<std::size_t> onset(0, std::size(kOnsets) - 1);
  std::uniform_int_distribution<std::size_t> vowel(0, std::size(kVowels) - 1);
  std::uniform_int_distribution<std::size_t> coda(0, std::size(kCodas) - 1);
  Vocabulary words;
  std::unordered_set<std::string> seen;
  while (words.latin.size() < kLatinWords) {
    std::string word;
    for (int n = syllables(rng); n > 0; --n) {
      word += kOnsets[onset(rng)];
      word += kVowels[vowel(rng)];
      word += kCodas[coda(rng)];
    }
    // Words shorter than two bytes and repeats are dropped and drawn again, so the loop runs until
    // 6000 distinct words exist.
    if (word.size() >= 2 && seen.insert(word).second)
      words.latin.push_back(word);
  }
  // Short words are the common ones.
  std::stable_sort(words.latin.begin(), words.latin.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });

  // A CJK word has 2 to 4 ideographs, each three UTF-8 bytes, so 6 to 12 bytes in all.
  std::uniform_int_distribution<int> length(2, 4);
  std::uniform_int_distribution<int> ideograph(0x4E00, 0x7FFF);
  seen.clear();
  while (words.cjk.size() < kCjkWords) {
    std::string word;
    for (int n = length(rng); n > 0; --n)
      word += utf8(char32_t(ideograph(rng)));
    if (seen.insert(word).second)
      words.cjk.push_back(word);
  }
  return words;
}

Searches pick_searches(const Vocabulary& words) {
  // Needs at least one Latin word and 20 CJK words. With 6000 Latin words the rare word is index
  // 4800, and with 400 CJK words the rare CJK word is index 380.
  return {words.latin[0].substr(0, 1), words.latin[5], words.latin[words.latin.size() * 4 / 5],
          words.cjk[0], words.cjk[words.cjk.size() - 20]};
}

void fill_history(const std::string& path, int rows, const Vocabulary& words, std::uint32_t seed) {
  {
    // The store creates nothing when the file is missing: start from an empty file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      fail("cannot create " + path);
    ::close(fd);
    // A false result from recent(0) on the freshly emptied file is taken as a failed setup.
    wenu::History history(path);
    if (!history.recent(0))
      fail("cannot create " + path);
  }
  Db db;
  if (sqlite3_open_v2(path.c_str(), &db.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    fail("cannot open " + path);
  db.exec(std::string(wenu::testing::pragma_batch()).c_str());
  Insert insert;
  if (sqlite3_prepare_v2(db.db, "INSERT INTO dictations(at, text, app) VALUES (?, ?, ?)", -1,
                         &insert.statement, nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db.db));
  }
  static constexpr const char* kApps[] = {"Mail",  "Editor", "Terminal", "Browser",
                                          "Chat",  "Notes",  "Calendar", "Office",
                                          "Slack", "Code",   "Docs",     "Messages"};
  std::mt19937 rng(seed);
  auto latin = zipf(words.latin.size());
  auto cjk = zipf(words.cjk.size());
  auto app = zipf(std::size(kApps));
  std::uniform_int_distribution<int> word_count(3, 24);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_real_distribution<double> gap(5, 900);
  // Times start at 1.7e9 seconds and grow by 5 to 900 seconds per row, so `at` rises strictly with
  // row order.
  double at = 1.7e9;
  std::string text;
  for (int k = 0; k < rows; ++k) {
    // Rows go in batches of 10000: with 25000 rows, BEGIN runs at k = 0, 10000 and 20000, and
    // COMMIT runs after rows 10000, 20000 and 25000.
    if (k % kRowsPerTransaction == 0)
      db.exec("BEGIN");
    text.clear();
    // About one row in ten joins CJK words with no spaces between them; the rest join Latin words
    // with single spaces.
    const bool unspaced = percent(rng) < 10;
    for (int n = word_count(rng); n > 0; --n) {
      if (unspaced) {
        text += words.cjk[cjk(rng)];
      } else {
        if (!text.empty())
          text += ' ';
        text += words.latin[latin(rng)];
      }
    }
    at += gap(rng);
    sqlite3_bind_double(insert.statement, 1, at);
    // SQLITE_STATIC binds without copying, so `text` must stay unchanged until the step below; it
    // is cleared only at the next row.
    sqlite3_bind_text(insert.statement, 2, text.data(), int(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.statement, 3, kApps[app(rng)], -1, SQLITE_STATIC);
    if (sqlite3_step(insert.statement) != SQLITE_DONE)
      fail(sqlite3_errmsg(db.db));
    // The reset lets the statement run again, and the next row overwrites all three bindings.
    sqlite3_reset(insert.statement);
    if ((k + 1) % kRowsPerTransaction == 0 || k + 1 == rows)
      db.exec("COMMIT");
  }
}

}  // namespace wenu_bench
