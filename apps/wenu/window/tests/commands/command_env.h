// What the command tests share: a private set of XDG directories, stand-in programs
// first on PATH (pactl, xdg-open), calls through dispatch_command, wenu-invoke as a
// child process, the settings file and a history database.
#pragma once

#include "page/app_state.h"
#include "settings/settings.h"
#include "shell/invoke.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_files.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wenu_test {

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

// What a child process left behind.
struct ChildRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A test's world: HOME and the XDG variables point into a fresh temporary directory,
// PATH starts with a private bin directory. Everything is put back on destruction.
class CommandEnv {
 public:
  CommandEnv();
  ~CommandEnv();
  CommandEnv(const CommandEnv&) = delete;
  CommandEnv& operator=(const CommandEnv&) = delete;

  const brinn::AppDirs& dirs() const { return dirs_; }
  std::string bin() const { return root_ / "bin"; }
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
  std::string xdg_open_log() const { return root_ / "xdg-open.log"; }
  // PATH holds only the private bin directory (no system programs at all).
  void only_private_path();

  // The settings file.
  void write_settings(const std::string& text) const;
  std::optional<std::string> read_settings() const;
  wenu_window::Settings load() const;
  void save(const wenu_window::Settings& settings) const;

  // A history database with the engine's schema holding these texts.
  void make_history(const std::vector<std::string>& texts) const;
  // Rows of dictations, or nullopt when the file is missing or unreadable.
  std::optional<std::int64_t> history_rows() const;

  // wenu-invoke COMMAND [ARGS] with this environment plus `extra` (NAME=value).
  ChildRun invoke(const std::vector<std::string>& args,
                  const std::vector<std::string>& extra = {}) const;

 private:
  struct Path {
    std::string base;
    std::string operator/(const std::string& name) const { return base + "/" + name; }
  };
  std::unique_ptr<TempDir> temp_;
  Path root_;
  brinn::AppDirs dirs_;
  std::map<std::string, std::optional<std::string>> saved_env_;
  std::unique_ptr<TestEngine> engine_;
  void set_env(const std::string& name, const std::string& value);
};

// Waits (bounded, 10 s) until `path` exists; the file is written with a rename.
bool wait_for_file(const std::string& path);
// True when this process has no child left to reap (running or zombie).
bool no_children_left();

}  // namespace wenu_test
