// A test's world, shared by the command and history tests: a private home (HOME and
// the XDG variables), a private bin directory first on PATH for stand-in programs,
// the application state over the home's directories, calls through
// dispatch_command, the settings file, a history database written the way the
// engine writes it, the test engine on the runtime socket and child processes.
#pragma once

#include "commands/app_state.h"
#include "settings/settings.h"
#include "shell/invoke.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_files.h"

#include <brinn/stand_ins.h>
#include <wenu/history_testing.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wenu_test {

using wenu::testing::Dictation;

// The answer a call got.
struct Answer {
  bool handled = false;
  bool answered = false;
  bool ok = false;
  std::string payload;  // JSON on success, the error text otherwise
};

// A window that performs nothing and records the requests it receives, and
// optionally the answer, in one shared order.
class RecordingWindow : public wenu_shell::WindowRequests {
 public:
  explicit RecordingWindow(std::vector<std::string>* events) : events_(events) {}
  const std::string& label() const override { return label_; }
  brinn::Result<void> center() override { return add("center"); }
  brinn::Result<void> show() override { return add("show"); }
  brinn::Result<void> focus() override { return add("focus"); }
  brinn::Result<void> close() override { return add("close"); }
  brinn::Result<void> post_close() override { return add("post_close"); }

 private:
  brinn::Result<void> add(const char* what) {
    events_->push_back(what);
    return {};
  }
  std::vector<std::string>* events_;
  std::string label_ = "main";
};

// Also sets LANGUAGE empty and LC_ALL to C.UTF-8. Everything is put back and removed
// on destruction.
class TestWorld {
 public:
  TestWorld();
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  const brinn::AppDirs& dirs() const { return dirs_; }
  const std::string& root() const { return home_.root(); }
  std::string bin() const { return bin_.dir().string(); }
  std::string settings_path() const { return dirs_.config + "/settings.json"; }
  std::string history_path() const { return dirs_.data + "/History.sqlite"; }
  std::string socket_path() const { return dirs_.runtime + "/wenu.sock"; }

  // The application state with this language's table (or the given table).
  wenu_window::AppState state(const std::string& language = "en") const;
  wenu_window::AppState state_with(brinn::Words texts) const;

  // One call through dispatch_command with a state manager holding `state`
  // (none when null) and a calling window (none when null).
  Answer call(const std::string& command, const std::string& args_json,
              const wenu_window::AppState* state, wenu_shell::Window window = nullptr,
              std::vector<std::string>* events = nullptr) const;
  // The same with the English state and a recording window.
  Answer call(const std::string& command, const std::string& args_json = "{}") const;
  Answer act(const std::string& action) const;

  // Starts the test engine on the runtime directory's socket.
  TestEngine& start_engine();
  TestEngine* engine() { return engine_.get(); }

  // A stand-in pactl: `sources` is what "list short sources" prints (pactl exits 1
  // when nullopt), `default_source` what get-default-source prints.
  void fake_pactl(std::optional<std::string> sources, std::string default_source = "") const;
  // A stand-in xdg-open that writes its arguments, one a line, to xdg_open_log().
  void fake_xdg_open() const;
  std::string xdg_open_log() const { return home_ / "xdg-open.log"; }
  // PATH holds only the private bin directory (no system programs at all).
  void only_private_path();

  // The settings file.
  void write_settings(const std::string& text) const;
  std::optional<std::string> read_settings() const;
  wenu_settings::Settings load() const;
  void save(const wenu_settings::Settings& settings) const;

  // The engine's database file: its pragmas and schema, no rows.
  void create_database() const;
  // Inserts the dictations in order in one transaction, as the engine does one by
  // one; returns their ids. Creates the database first when it is missing.
  std::vector<std::int64_t> add(const std::vector<Dictation>& rows) const;
  std::int64_t add(const Dictation& row) const { return add(std::vector<Dictation>{row}).at(0); }
  void remove(std::int64_t id) const;
  // The same for plain texts (app "x", one fixed time).
  void make_history(const std::vector<std::string>& texts) const;
  // Rows of dictations, or nullopt when the file is missing or unreadable.
  std::optional<std::int64_t> history_rows() const;

  // Runs argv (argv[0] a path) to its end with this environment plus `extra`
  // (NAME=value); see run_child.
  ChildRun run(const std::vector<std::string>& argv,
               const std::vector<std::string>& extra = {}) const;
  // wenu-invoke COMMAND [ARGS] the same way.
  ChildRun invoke(const std::vector<std::string>& args,
                  const std::vector<std::string>& extra = {}) const;

 private:
  TempHome home_;
  brinn::testing::StandInPath bin_{brinn::testing::PathUse::first, "wenu-test-bin"};
  brinn::AppDirs dirs_;
  std::unique_ptr<TestEngine> engine_;
  mutable int runs_ = 0;
};

// Waits (bounded, 10 s) until `path` exists; the file is written with a rename.
bool wait_for_file(const std::string& path);
using brinn::testing::no_child_left;
// Seconds since the epoch, now.
double now_seconds();

}  // namespace wenu_test
