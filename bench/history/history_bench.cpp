// The cost of one history keystroke as the page makes it (a fresh History, its
// reader, the search, the first 100 ids to entries) against the bare SQLite
// queries on a warm connection, for an FTS query and a substring (LIKE) query.
//
//   history_bench [dictations ...]     default: 10000 100000 1000000
#include <sqlite3.h>
#include <stdlib.h>
#include <wenu/history.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best of `rounds` runs: the figure least disturbed by other load on the machine.
template <typename F>
double best_ms(int rounds, F&& f) {
  double best = 1e300;
  for (int k = 0; k < rounds; ++k) {
    const auto start = Clock::now();
    f();
    best = std::min(best, ms_since(start));
  }
  return best;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A fixed vocabulary of made-up Latin words and a few CJK words.
struct Vocabulary {
  std::vector<std::string> latin;
  std::vector<std::string> cjk = {"\u4F1A\u8B70", "\u6771\u4EAC", "\u4E88\u5B9A", "\u8CC7\u6599",
                                  "\u78BA\u8A8D", "\u9023\u7D61", "\u5831\u544A", "\u554F\u984C"};
  explicit Vocabulary(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(3, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int k = 0; k < 5000; ++k) {
      std::string word;
      for (int n = length(rng); n > 0; --n)
        word += static_cast<char>(letter(rng));
      latin.push_back(word);
    }
  }
};

void build_database(const fs::path& path, int count) {
  std::mt19937 rng(42);
  Vocabulary words(rng);
  const std::vector<std::string> apps = {"Mail", "Editor", "Terminal", "Browser",
                                         "Chat", "Notes",  "Calendar", "Office"};
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  check(sqlite3_exec(db, std::string(wenu::kPragmaBatch).c_str(), nullptr, nullptr, nullptr), db,
        "pragmas");
  check(sqlite3_exec(db, std::string(wenu::kSchemaBatch).c_str(), nullptr, nullptr, nullptr), db,
        "schema");
  check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO dictations(at, text, app) VALUES (?, ?, ?)", -1,
                           &insert, nullptr),
        db, "prepare");
  // Word frequencies fall off as in real text: the k-th word has weight 1 / (k + 1).
  std::vector<double> weights;
  for (std::size_t k = 0; k < words.latin.size(); ++k)
    weights.push_back(1.0 / double(k + 1));
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<std::size_t> pick_cjk(0, words.cjk.size() - 1);
  std::uniform_int_distribution<int> word_count(4, 20);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int k = 0; k < count; ++k) {
    std::string text;
    const bool cjk = percent(rng) < 10;
    for (int n = word_count(rng); n > 0; --n) {
      if (cjk) {
        text += words.cjk[pick_cjk(rng)];
      } else {
        if (!text.empty())
          text += ' ';
        text += words.latin[pick(rng)];
      }
    }
    sqlite3_bind_double(insert, 1, 1.7e9 + k);
    sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const std::string& app = apps[static_cast<std::size_t>(k) % apps.size()];
    sqlite3_bind_text(insert, 3, app.data(), static_cast<int>(app.size()), SQLITE_STATIC);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
}

// The same queries as the store makes, on one connection opened once.
struct BareQueries {
  sqlite3* db = nullptr;
  sqlite3_stmt* search = nullptr;
  sqlite3_stmt* entries = nullptr;
  std::vector<std::string> params;

  BareQueries(const fs::path& path, const std::string& search_sql,
              std::vector<std::string> search_params)
      : params(std::move(search_params)) {
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open");
    check(sqlite3_prepare_v2(db, search_sql.c_str(), -1, &search, nullptr), db, "prepare");
  }
  ~BareQueries() {
    sqlite3_finalize(search);
    sqlite3_finalize(entries);
    sqlite3_close(db);
  }

  std::vector<std::int64_t> ids() {
    for (std::size_t k = 0; k < params.size(); ++k) {
      sqlite3_bind_text(search, static_cast<int>(k + 1), params[k].data(),
                        static_cast<int>(params[k].size()), SQLITE_STATIC);
    }
    std::vector<std::int64_t> out;
    while (sqlite3_step(search) == SQLITE_ROW)
      out.push_back(sqlite3_column_int64(search, 0));
    sqlite3_reset(search);
    return out;
  }

  std::size_t rows(const std::vector<std::int64_t>& ids) {
    const std::size_t n = std::min<std::size_t>(ids.size(), 100);
    if (n == 0)
      return 0;
    sqlite3_finalize(entries);
    const std::string sql = wenu::select_by_ids_sql(n, " ORDER BY id DESC");
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &entries, nullptr), db, "prepare");
    for (std::size_t k = 0; k < n; ++k) {
      sqlite3_bind_int64(entries, static_cast<int>(k + 1), ids[k]);
    }
    std::size_t bytes = 0;
    while (sqlite3_step(entries) == SQLITE_ROW) {
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(entries, 1));
    }
    sqlite3_reset(entries);
    return bytes;
  }
};

struct Query {
  const char* label;
  std::string typed;
  std::string sql;
  std::vector<std::string> params;
};

// One history keystroke as the page makes it. `pages_read`, when given, gets the
// number of pages the fresh reader had to fetch from the file (its cache misses).
std::size_t keystroke(const fs::path& path, const std::string& typed, int* pages_read = nullptr) {
  wenu::History history(path);
  auto reader = history.reader();
  if (!reader.ok() || !reader->has_value())
    std::exit(1);
  auto ids = (*reader)->search(typed);
  const std::size_t found = ids.size();
  ids.resize(std::min<std::size_t>(ids.size(), 100));
  if ((*reader)->entries(ids).size() != ids.size())
    std::exit(1);
  if (pages_read) {
    int high = 0;
    sqlite3_db_status(wenu::connection(**reader).handle.get(), SQLITE_DBSTATUS_CACHE_MISS,
                      pages_read, &high, 0);
  }
  return found;
}

void measure(const fs::path& path, const Query& q, int rounds, double open_ms) {
  std::size_t found = 0;
  int pages_read = 0;
  keystroke(path, q.typed, &pages_read);

  BareQueries bare(path, q.sql, q.params);
  bare.rows(bare.ids());  // warm
  std::size_t bare_found = 0;
  const double bare_search = best_ms(rounds, [&] { bare_found = bare.ids().size(); });
  const double bare_both = best_ms(rounds, [&] { bare.rows(bare.ids()); });
  // The keystroke and the same two queries on a connection opened for them (its page
  // cache starts cold, as every keystroke's reader does), taken in turns so that both
  // see the same load on the machine.
  double typed = 1e300;
  double bare_cold = 1e300;
  for (int k = 0; k < rounds; ++k) {
    typed = std::min(typed, best_ms(1, [&] { found = keystroke(path, q.typed); }));
    bare_cold = std::min(bare_cold, best_ms(1, [&] {
                           BareQueries cold(path, q.sql, q.params);
                           cold.rows(cold.ids());
                         }));
  }
  if (bare_found != found) {
    std::fprintf(stderr, "mismatch: %zu against %zu\n", found, bare_found);
    std::exit(1);
  }
  std::printf(
      "    %-4s %6zu hits: keystroke %8.3f ms | bare, warm: search %8.3f ms, with entries"
      " %8.3f ms | bare, fresh connection: %8.3f ms\n",
      q.label, found, typed, bare_search, bare_both, bare_cold);
  std::printf(
      "                      keystroke / (warm bare + open) %.2f,"
      " keystroke / (fresh bare + open) %.2f; pages a fresh reader reads: %d\n",
      typed / (bare_both + open_ms), typed / (bare_cold + open_ms), pages_read);
}

void run_setting(const fs::path& path, const std::vector<Query>& queries, bool large) {
  const double open_ms = best_ms(200, [&] {
    wenu::History history(path);
    auto reader = history.reader();
    if (!reader.ok() || !reader->has_value())
      std::exit(1);
  });
  // A search for a word that no row holds: what a fresh reader's first query costs
  // beyond the opening (reading the schema, connecting the FTS table, preparing).
  const double first_use_ms = best_ms(200, [&] { keystroke(path, "qqqqqqqqqqqq"); }) - open_ms;
  std::printf(
      "    open (History, pragmas, schema, reader) %.3f ms; first query on the fresh"
      " reader adds %.3f ms\n",
      open_ms, first_use_ms);
  measure(path, queries[0], large ? 50 : 200, open_ms);
  measure(path, queries[1], large ? 5 : 20, open_ms);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000, 1000000};
  if (argc > 1) {
    sizes.clear();
    for (int k = 1; k < argc; ++k)
      sizes.push_back(std::atoi(argv[k]));
  }
  std::string pattern = (fs::temp_directory_path() / "wenu-history-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 1;
  const fs::path dir = pattern;

  // Two vocabulary words, the first as a typed prefix; and two CJK words.
  std::mt19937 rng(42);
  Vocabulary words(rng);
  const std::string w1 = words.latin[30].substr(0, 3);
  const std::string w2 = words.latin[60];
  const std::vector<Query> queries = {
      {"fts",
       w1 + " " + w2,
       "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC",
       {"\"" + w1 + "\"* \"" + w2 + "\"*"}},
      {"like",
       words.cjk[0] + " " + words.cjk[3],
       "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') AND "
       "(text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') ORDER BY id DESC",
       {"%" + words.cjk[0] + "%", "%" + words.cjk[0] + "%", "%" + words.cjk[3] + "%",
        "%" + words.cjk[3] + "%"}},
  };

  std::printf("history keystroke benchmark (best of several runs; SQLite %s)\n",
              sqlite3_libversion());
  for (int count : sizes) {
    const fs::path path = dir / ("History-" + std::to_string(count) + ".sqlite");
    const auto built = Clock::now();
    build_database(path, count);
    std::printf("%d dictations: built in %.1f s, %.1f MB\n", count, ms_since(built) / 1000,
                static_cast<double>(fs::file_size(path)) / 1e6);

    {
      // The engine normally runs and keeps its own connection open.
      sqlite3* engine = nullptr;
      check(sqlite3_open(path.c_str(), &engine), engine, "open");
      check(sqlite3_exec(engine, "SELECT count(*) FROM dictations", nullptr, nullptr, nullptr),
            engine, "read");
      std::printf("  with the engine's connection open:\n");
      run_setting(path, queries, count >= 1000000);
      sqlite3_close(engine);
    }
    std::printf("  with no other connection (each keystroke makes and removes the -wal file):\n");
    run_setting(path, queries, count >= 1000000);
    fs::remove(path);
  }
  fs::remove_all(dir);
  return 0;
}
