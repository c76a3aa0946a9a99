// Prints the median and worst time of one `history` command (open the database,
// query, build the items, write the JSON, close) for the empty query, a word
// search and a search in an unspaced script, at 1,000, 10,000 and 100,000 rows.
#include "page/app_state.h"
#include "page/dispatch.h"
#include "shell/invoke.h"

#include <brinn/words.h>
#include <wenu/history.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"meeting", "tomorrow", "please", "send",  "report", "project",
                              "quarter", "budget",   "review", "notes", "draft",  "thanks"};

void fill(const std::string& path, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    std::abort();
  const std::string batch = std::string(wenu::kPragmaBatch) + std::string(wenu::kSchemaBatch);
  sqlite3_exec(db, batch.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO dictations(at, text, app) VALUES (?, ?, ?)", -1, &insert,
                     nullptr);
  unsigned seed = 7;
  for (int i = 0; i < rows; ++i) {
    std::string text;
    for (int w = 0; w < 12; ++w) {
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % 12];
      text += ' ';
    }
    if (i % 50 == 0)
      text += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
    sqlite3_bind_double(insert, 1, 1.7e9 + i);
    sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, i % 3 ? "Editor" : "Terminal", -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

double run_once(const wenu_shell::StateManager& states, const std::string& args_json,
                std::size_t& bytes) {
  wenu_shell::CallArgs args;
  args.json = args_json;
  auto start = std::chrono::steady_clock::now();
  wenu_shell::Invoke call("history", std::move(args), &states, nullptr,
                          [&](bool, std::string payload) { bytes = payload.size(); });
  wenu_window::dispatch_command(call);
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  char pattern[] = "/tmp/wenu-bench-history-XXXXXX";
  if (!::mkdtemp(pattern))
    return 1;
  const std::string root = pattern;
  const std::vector<std::pair<const char*, const char*>> queries = {
      {"empty query", R"({"query":""})"},
      {"word search", R"({"query":"proj rev"})"},
      {"unspaced script", "{\"query\":\"\xE6\x97\xA5\xE6\x9C\xAC\"}"},
  };
  std::printf("%-8s %-16s %10s %10s %8s\n", "rows", "query", "median ms", "worst ms", "bytes");
  for (int rows : {1000, 10000, 100000}) {
    brinn::AppDirs dirs{root + "/" + std::to_string(rows), root + "/config", root + "/state",
                        root + "/run"};
    fs::create_directories(dirs.data);
    fill(dirs.data + "/History.sqlite", rows);
    wenu_shell::StateManager states;
    states.manage(wenu_window::AppState{dirs, brinn::Words::load("wenu", "en")});
    for (const auto& [name, args] : queries) {
      std::vector<double> times;
      std::size_t bytes = 0;
      for (int i = 0; i < 30; ++i)
        times.push_back(run_once(states, args, bytes));
      std::sort(times.begin(), times.end());
      std::printf("%-8d %-16s %10.3f %10.3f %8zu\n", rows, name, times[times.size() / 2],
                  times.back(), bytes);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
