// One `history` command, as each keystroke in the search field makes it (through
// the page's dispatch), against two bare references of the work it stands for, the
// query for the first 100 ids in the list's order with the limit in the statement,
// the fetch of those rows and the JSON answer: done as the store does it, on a fresh
// read-write connection with the store's pragma and schema batches and a read-only
// one with the statements prepared per call; and lean, on one read-only connection
// opened once with the statements prepared once. Run in turns on histories filled as
// the engine fills them, in private directories.
//
//   build/dev/bin/wenu-bench-history-commands [--rounds=N] [--sizes=10000,100000,1000000]
#include "bare_history.h"
#include "bare_sqlite.h"
#include "bench_dirs.h"
#include "bench_run.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "history_fill.h"
#include "shell/invoke.h"

#include <brinn/words.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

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
  BareSearch bare;
};

std::string bare_keystroke(const std::string& path, const Search& search) {
  StoreConns conns;
  const bool newest = search.bare.gives_rows;  // the store reads them on its own connection
  open_as_store(conns, path, !newest);
  Statements statements(newest ? conns.rw.db : conns.ro.db);
  return bare_answer(statements, search.bare, double(std::time(nullptr)));
}

std::string lean_keystroke(LeanReader& lean, const Search& search) {
  return bare_answer(lean.statements, search.bare, double(std::time(nullptr)));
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
  const std::vector<Search> searches = {
      {"empty query", "", newest_entries()},
      {"one-letter prefix", picks.one_letter, index_search({picks.one_letter})},
      {"common word", picks.common_word, index_search({picks.common_word})},
      {"rare word", picks.rare_word, index_search({picks.rare_word})},
      {"common CJK word", picks.common_cjk, substring_search(picks.common_cjk)},
      {"rare CJK word", picks.rare_cjk, substring_search(picks.rare_cjk)},
  };
  std::printf(
      "history command per keystroke against the bare first-100 query + rows + JSON,\n"
      "in turns; times in ms. bare: connections opened and statements prepared per\n"
      "call, as the store does; lean: one connection opened once, its statements\n"
      "prepared once\n");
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
    print_row_header("search", "history command",
                     {"bare, opened per call", "lean, one connection"});
    const int rounds = options.rounds    ? options.rounds
                       : rows >= 1000000 ? 9
                       : rows >= 100000  ? 25
                                         : 60;
    LeanReader lean(path);
    for (const Search& search : searches) {
      const std::string args = nlohmann::json({{"query", search.typed}}).dump();
      const std::string answer = command(states, args);
      if (answer != bare_keystroke(path, search) || answer != lean_keystroke(lean, search))
        fail(search.label + ": the command and the bare reference answer differently");
      const auto times =
          interleave(rounds, {[&] { command(states, args); }, [&] { bare_keystroke(path, search); },
                              [&] { lean_keystroke(lean, search); }});
      print_row(search.label, times[0], {&times[1], &times[2]});
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-history-commands", run, argc, argv);
}
