// The store's keystroke (a fresh History, its reader, the search, the entries of the
// first 100 ids) against the same work done on bare SQLite: a read-write connection
// with the store's pragma and schema batches, a read-only connection, the same
// search statement and the same entry statement. Run in turns, with the engine's
// connection open, on histories filled as the engine fills them.
//
//   build/dev/bin/wenu-bench-history [--rounds=N] [--sizes=10000,100000,1000000]
#include "bare_sqlite.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "history_fill.h"

#include <sqlite3.h>
#include <wenu/history.h>
#include <wenu/history_testing.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace wenu_bench;

struct Search {
  const char* label;
  std::string typed;
  std::string sql;
  std::vector<std::string> params;
};

Search fts(const char* label, const std::vector<std::string>& words) {
  std::string expression;
  for (const std::string& w : words)
    expression += (expression.empty() ? "\"" : " \"") + w + "\"*";
  std::string typed;
  for (const std::string& w : words)
    typed += (typed.empty() ? "" : " ") + w;
  return {label,
          typed,
          "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC",
          {expression}};
}

Search like(const char* label, const std::string& word) {
  return {label,
          word,
          "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') "
          "ORDER BY id DESC",
          {"%" + word + "%", "%" + word + "%"}};
}

struct Outcome {
  std::size_t found = 0;
  std::size_t shown = 0;
};

Outcome store_keystroke(const std::string& path, const std::string& typed) {
  wenu::History history(path);
  auto reader = history.reader();
  if (!reader || !*reader)
    fail("no reader");
  std::vector<std::int64_t> ids = (*reader)->search(typed);
  const std::size_t found = ids.size();
  ids.resize(std::min<std::size_t>(ids.size(), 100));
  return {found, (*reader)->entries(ids).size()};
}

Outcome bare_keystroke(const std::string& path, const Search& search) {
  StoreConns conns;
  open_as_store(conns, path, true);
  BareStmt query;
  bare_prepare(conns.ro, query, search.sql);
  for (std::size_t k = 0; k < search.params.size(); ++k) {
    sqlite3_bind_text(query.s, int(k + 1), search.params[k].data(), int(search.params[k].size()),
                      SQLITE_STATIC);
  }
  std::vector<std::int64_t> ids;
  while (sqlite3_step(query.s) == SQLITE_ROW)
    ids.push_back(sqlite3_column_int64(query.s, 0));
  const std::size_t n = std::min<std::size_t>(ids.size(), 100);
  std::vector<std::string> texts;
  if (n > 0) {
    BareStmt rows;
    bare_prepare(conns.ro, rows, wenu::testing::entries_by_ids_sql(n, " ORDER BY id DESC"));
    for (std::size_t k = 0; k < n; ++k)
      sqlite3_bind_int64(rows.s, int(k + 1), ids[k]);
    while (sqlite3_step(rows.s) == SQLITE_ROW) {
      texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 1)));
      if (const unsigned char* app = sqlite3_column_text(rows.s, 3))
        texts.emplace_back(reinterpret_cast<const char*>(app));
    }
  }
  return {ids.size(), n};
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv, 0, {10000, 100000, 1000000});
  PrivateDirs dirs;
  const Vocabulary words = make_vocabulary(1);
  const Searches picks = pick_searches(words);
  const std::vector<Search> searches = {
      fts("one-letter prefix", {picks.one_letter}),
      fts("common word", {picks.common_word}),
      fts("prefix + common word", {picks.common_word.substr(0, 2), words.latin[40]}),
      fts("rare word", {picks.rare_word}),
      like("common CJK word", picks.common_cjk),
      like("rare CJK word", picks.rare_cjk),
  };
  std::printf("history keystroke: store against bare SQLite %s, in turns; times in ms\n",
              sqlite3_libversion());
  for (int rows : options.sizes) {
    const std::string path = dirs.data() + "/History-" + std::to_string(rows) + ".sqlite";
    const auto built = Clock::now();
    fill_history(path, rows, words, 7);
    std::printf("\n%d dictations (filled in %.1f s, %.1f MB)\n", rows, ms_since(built) / 1000,
                double(std::filesystem::file_size(path)) / 1e6);
    BareConn engine;  // the engine keeps its connection open
    bare_open(engine, path, SQLITE_OPEN_READWRITE);
    sqlite3_exec(engine.db, "SELECT count(*) FROM dictations", nullptr, nullptr, nullptr);
    print_header("search (hits)", "store", "bare");
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 7
                       : rows >= 100000  ? 20
                                         : 60;
    for (const Search& search : searches) {
      const Outcome store = store_keystroke(path, search.typed);
      const Outcome bare = bare_keystroke(path, search);
      if (store.found != bare.found || store.shown != bare.shown)
        fail(std::string(search.label) + ": the store and the bare query disagree");
      const auto times = interleave(rounds, {[&] { store_keystroke(path, search.typed); },
                                             [&] { bare_keystroke(path, search); }});
      const std::string label =
          std::string(search.label) + " (" + std::to_string(store.found) + ")";
      print_pair(label, times[0], times[1]);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-history", run, argc, argv);
}
