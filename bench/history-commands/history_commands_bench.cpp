// One `history` command, as each keystroke in the search field makes it (through
// the page's dispatch), against the bare work it stands for: a fresh read-write
// connection with the store's pragma and schema batches, a read-only one, the query
// for the first 100 ids in the list's order with the limit in the statement, the
// fetch of those rows and the JSON answer. Run in turns on histories filled as the
// engine fills them, in private directories.
//
//   build/dev/bin/wenu-bench-history-commands [--rounds=N] [--sizes=10000,100000,1000000]
#include "bare_sqlite.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "history_fill.h"
#include "shell/invoke.h"

#include <brinn/words.h>
#include <sqlite3.h>
#include <wenu/history.h>
#include <wenu/history_testing.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace wenu_bench;

struct Search {
  std::string label;
  std::string typed;
  std::string sql;  // the first 100 ids; empty for the newest entries
  std::string param;
};

std::string when(double at, double now) {
  const double age = std::max(0.0, std::floor(now - at));
  if (age < 60)
    return "now";
  if (age < 3600)
    return std::to_string(std::int64_t(age / 60)) + "m";
  if (age < 86400)
    return std::to_string(std::int64_t(age / 3600)) + "h";
  return std::to_string(std::int64_t(age / 86400)) + "d";
}

void add_rows(BareStmt& rows, nlohmann::ordered_json& out, double now) {
  while (sqlite3_step(rows.s) == SQLITE_ROW) {
    const unsigned char* app = sqlite3_column_text(rows.s, 3);
    out.push_back({{"id", sqlite3_column_int64(rows.s, 0)},
                   {"text", reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 1))},
                   {"app", app ? nlohmann::ordered_json(reinterpret_cast<const char*>(app))
                               : nlohmann::ordered_json(nullptr)},
                   {"when", when(sqlite3_column_double(rows.s, 2), now)}});
  }
}

std::string bare_keystroke(const std::string& path, const Search& search) {
  StoreConns conns;
  open_as_store(conns, path, !search.sql.empty());
  const double now = double(std::time(nullptr));
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  if (search.sql.empty()) {
    BareStmt rows;
    bare_prepare(conns.rw, rows,
                 "SELECT id, text, at, app FROM dictations ORDER BY id DESC LIMIT 100");
    add_rows(rows, out, now);
    return out.dump();
  }
  BareStmt query;
  bare_prepare(conns.ro, query, search.sql);
  const int binds = sqlite3_bind_parameter_count(query.s);
  for (int k = 1; k <= binds; ++k)
    sqlite3_bind_text(query.s, k, search.param.data(), int(search.param.size()), SQLITE_STATIC);
  std::vector<std::int64_t> ids;
  while (sqlite3_step(query.s) == SQLITE_ROW)
    ids.push_back(sqlite3_column_int64(query.s, 0));
  if (!ids.empty()) {
    BareStmt rows;
    bare_prepare(conns.ro, rows,
                 wenu::testing::entries_by_ids_sql(ids.size(), " ORDER BY id DESC"));
    for (std::size_t k = 0; k < ids.size(); ++k)
      sqlite3_bind_int64(rows.s, int(k + 1), ids[k]);
    add_rows(rows, out, now);
  }
  return out.dump();
}

std::string command(const wenu_shell::StateManager& states, const std::string& args_json) {
  std::string answer;
  wenu_shell::Invoke call("history", wenu_shell::CallArgs{args_json, false}, &states, nullptr,
                          [&](bool, std::string payload) { answer = std::move(payload); });
  wenu_window::dispatch_command(call);
  return answer;
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv, 0, {10000, 100000, 1000000});
  PrivateDirs dirs;
  const Vocabulary words = make_vocabulary(1);
  const Searches picks = pick_searches(words);
  const std::string fts =
      "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC LIMIT 100";
  const std::string like =
      "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') "
      "ORDER BY id DESC LIMIT 100";
  const std::vector<Search> searches = {
      {"empty query", "", "", ""},
      {"one-letter prefix", picks.one_letter, fts, "\"" + picks.one_letter + "\"*"},
      {"common word", picks.common_word, fts, "\"" + picks.common_word + "\"*"},
      {"rare word", picks.rare_word, fts, "\"" + picks.rare_word + "\"*"},
      {"common CJK word", picks.common_cjk, like, "%" + picks.common_cjk + "%"},
      {"rare CJK word", picks.rare_cjk, like, "%" + picks.rare_cjk + "%"},
  };
  std::printf(
      "history command per keystroke against the bare first-100 query + rows + JSON,\n"
      "in turns; times in ms\n");
  for (int rows : options.sizes) {
    const std::string data = dirs.data() + "/" + std::to_string(rows);
    std::filesystem::create_directories(data);
    const std::string path = data + "/History.sqlite";
    const auto built = Clock::now();
    fill_history(path, rows, words, 7);
    std::printf("\n%d dictations (filled in %.1f s)\n", rows, ms_since(built) / 1000);
    BareConn engine;  // the engine keeps its connection open
    bare_open(engine, path, SQLITE_OPEN_READWRITE);
    wenu_shell::StateManager states;
    states.manage(
        wenu_window::AppState{brinn::AppDirs{data, dirs.config(), dirs.state(), dirs.runtime()},
                              brinn::Words::load("wenu", "en")});
    print_header("search", "history command", "bare");
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 9
                       : rows >= 100000  ? 25
                                         : 60;
    for (const Search& search : searches) {
      const std::string args = nlohmann::json({{"query", search.typed}}).dump();
      if (command(states, args) != bare_keystroke(path, search))
        fail(search.label + ": the command and the bare reference answer differently");
      const auto times = interleave(
          rounds, {[&] { command(states, args); }, [&] { bare_keystroke(path, search); }});
      print_pair(search.label, times[0], times[1]);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-history-commands", run, argc, argv);
}
