// What the history command tests share: private directories with the application
// state over them, a history database filled the way the engine fills it, calls
// through dispatch_command, stand-in programs and child processes.
#pragma once

#include "tests/support/test_files.h"

#include "page/app_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wenu_test {
class TempDir;
}

namespace history_test {

using wenu_test::read_file;
using wenu_test::write_script;

struct Answer {
  bool handled = false;
  bool answered = false;
  bool ok = false;
  std::string payload;  // JSON on success, the error text otherwise
};

// One dictation as the engine records it.
struct Dictation {
  double at = 0;
  std::string text;
  std::optional<std::string> app = std::string("Editor");
};

struct ChildRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

class HistoryWorld {
 public:
  HistoryWorld();
  ~HistoryWorld();
  HistoryWorld(const HistoryWorld&) = delete;
  HistoryWorld& operator=(const HistoryWorld&) = delete;

  const wenu_window::AppState& state() const { return state_; }
  std::string root() const;
  std::string bin() const { return root() + "/bin"; }
  std::string db_path() const { return state_.dirs.data + "/History.sqlite"; }

  // The engine's database file: its pragmas and schema, no rows.
  void create_database() const;
  // Inserts the dictations in order in one transaction, as the engine does one by
  // one; returns their ids. Creates the database first when it is missing.
  std::vector<std::int64_t> add(const std::vector<Dictation>& rows) const;
  std::int64_t add(const Dictation& row) const { return add(std::vector<Dictation>{row}).at(0); }
  void remove(std::int64_t id) const;

  // One call through dispatch_command with this world's state.
  Answer call(const std::string& command, const std::string& args_json) const;

  // The environment of a child process: this one's, with HOME and the XDG variables
  // pointing at this world, and the given NAME=value entries on top.
  std::vector<std::string> child_env(const std::vector<std::string>& extra = {}) const;
  // Runs argv (argv[0] a path) with env to the end; output is collected in files,
  // so a daemon the child leaves behind cannot hold it open.
  ChildRun run(const std::vector<std::string>& argv, const std::vector<std::string>& env) const;

 private:
  std::unique_ptr<wenu_test::TempDir> temp_;
  wenu_window::AppState state_;
  mutable int runs_ = 0;
};

// Seconds since the epoch, now.
double now_seconds();
bool exists(const std::string& path);

// Sets a variable for the scope and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace history_test
