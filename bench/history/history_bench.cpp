// The store's keystroke as the history command makes it (a fresh History, its
// reader, the search with the command's limit of 100 in the statement, the entries
// of those ids) against two bare SQLite references: the same work as the store does
// it, opening a read-write connection with the store's pragma and schema batches and
// a read-only connection and preparing both statements on every call; and a lean one,
// one read-only connection opened once with the statements prepared once. Run in
// turns, with the engine's connection open, on histories filled as the engine fills
// them.
//
//   build/dev/bin/wenu-bench-history [--rounds=N] [--sizes=10000,100000,1000000]
#include "bare_history.h"
#include "bare_sqlite.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "history_fill.h"

#include <sqlite3.h>
#include <wenu/history.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace wenu_bench;

constexpr std::size_t kLimit = 100;  // the history command's

struct Search {
  const char* label;
  std::string typed;
  BareSearch bare;
};

std::string joined(const std::vector<std::string>& words) {
  std::string typed;
  for (const std::string& w : words)
    typed += (typed.empty() ? "" : " ") + w;
  return typed;
}

Search fts(const char* label, const std::vector<std::string>& words) {
  return {label, joined(words), index_search(words)};
}

Search like(const char* label, const std::string& word) {
  return {label, word, substring_search(word)};
}

struct Outcome {
  std::size_t shown = 0;
  std::size_t bytes = 0;  // of the texts and apps read

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome store_keystroke(const std::string& path, const std::string& typed) {
  wenu::History history(path);
  auto reader = history.reader();
  if (!reader || !*reader)
    fail("no reader");
  const std::vector<std::int64_t> ids = (*reader)->search(typed, kLimit);
  Outcome outcome;
  for (const wenu::HistoryEntry& entry : (*reader)->entries(ids)) {
    ++outcome.shown;
    outcome.bytes += entry.text.size() + (entry.app ? entry.app->size() : 0);
  }
  return outcome;
}

// The search and the entries of its ids through `statements`, each row's text and
// app copied out.
Outcome bare_search(Statements& statements, const Search& search) {
  Outcome outcome;
  std::vector<std::string> texts;
  bare_entries(statements, bare_ids(statements, search.bare), [&](sqlite3_stmt* rows) {
    ++outcome.shown;
    texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
    outcome.bytes += texts.back().size();
    if (const unsigned char* app = sqlite3_column_text(rows, 3)) {
      texts.emplace_back(reinterpret_cast<const char*>(app));
      outcome.bytes += texts.back().size();
    }
  });
  return outcome;
}

Outcome bare_keystroke(const std::string& path, const Search& search) {
  StoreConns conns;
  open_as_store(conns, path, true);
  Statements statements(conns.ro.db);
  return bare_search(statements, search);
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
  std::printf(
      "history keystroke: store against bare SQLite %s, in turns; times in ms\n"
      "  the search as the history command calls it, the first %zu ids (the limit in the\n"
      "  statement) and their entries; (hits) counts every match. bare: connections\n"
      "  opened and statements prepared per call, as the store does; lean: one\n"
      "  connection opened once, its statements prepared once\n",
      sqlite3_libversion(), kLimit);
  for (int rows : options.sizes) {
    const std::string path = dirs.data() + "/History-" + std::to_string(rows) + ".sqlite";
    const auto built = Clock::now();
    fill_history(path, rows, words, 7);
    std::printf("\n%d dictations (filled in %.1f s, %.1f MB)\n", rows, ms_since(built) / 1000,
                double(std::filesystem::file_size(path)) / 1e6);
    BareConn engine;  // the engine keeps its connection open
    bare_open(engine, path, SQLITE_OPEN_READWRITE);
    sqlite3_exec(engine.db, "SELECT count(*) FROM dictations", nullptr, nullptr, nullptr);
    print_row_header("search (hits)", "store", {"bare, opened per call", "lean, one connection"});
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 7
                       : rows >= 100000  ? 20
                                         : 60;
    LeanReader lean(path);
    for (const Search& search : searches) {
      std::size_t hits = 0;
      {
        wenu::History history(path);
        if (auto reader = history.reader(); reader && *reader)
          hits = (*reader)->search(search.typed).size();
      }
      const Outcome store = store_keystroke(path, search.typed);
      if (bare_keystroke(path, search) != store || bare_search(lean.statements, search) != store)
        fail(std::string(search.label) + ": the store and the bare query disagree");
      const auto times = interleave(rounds, {[&] { store_keystroke(path, search.typed); },
                                             [&] { bare_keystroke(path, search); },
                                             [&] { bare_search(lean.statements, search); }});
      const std::string label = std::string(search.label) + " (" + std::to_string(hits) + ")";
      print_row(label, times[0], {&times[1], &times[2]});
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-history", run, argc, argv);
}
