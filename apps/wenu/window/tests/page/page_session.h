// The window program as the page tests drive it: one application per process, built
// the way the program builds it, over private directories, the test engine on the
// real socket and a stand-in pactl first on PATH. The page runs in the real web view;
// the tests work it by evaluating script and read the DOM, the files and the calls.
#pragma once

#include "commands/app_state.h"
#include "main/app_main.h"
#include "shell/shell.h"
#include "shell/testing/shell_testing.h"
#include "tests/support/test_engine.h"

#include <brinn/stand_ins.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_page_test {

// One page command call as the handler saw it.
struct Call {
  std::string command;
  std::string args;  // the argument object's JSON text
};

// A microphone that the stand-in pactl lists.
struct FakeSource {
  std::string name;
};

class Session {
 public:
  // The process's one session, built on first use. Call only with a display.
  static Session& get();
  // Stops the engine and removes the private directories, when a session was built.
  static void finish();

  const brinn::AppDirs& dirs() const { return dirs_; }
  wenu_test::TestEngine& engine() { return *engine_; }
  std::string settings_path() const { return dirs_.config + "/settings.json"; }
  std::string history_path() const { return dirs_.data + "/History.sqlite"; }

  // Lists these sources from `pactl list short sources`, with `default_name` as the
  // default source ("" for none).
  void set_sources(const std::vector<FakeSource>& sources, const std::string& default_name);
  // Answers every later call of this command with an error, until reset().
  void fail_command(std::string command) { failing_.push_back(std::move(command)); }
  // Removes the settings file, the history database, every recorded call, failing
  // command and engine reply override; the engine answers {"ok":true} again.
  void reset();

  // Closes an open window, then opens the program's window for this start choice
  // and waits until its page has reported ready. False when it never did.
  bool open(const wenu_main::StartChoice& choice);
  bool open_args(std::vector<std::string_view> args);
  bool window_open() const;
  wenu_shell::Window window() const;
  // The open window's web process: the one live web process among this process's
  // children, once those of closed windows have ended; 0 when none settles within 20 s.
  pid_t web_process();

  // The JSON text of the script's completion value ("null" for undefined), or
  // "error: ..." when the script threw or gave no answer within `timeout`. An
  // evaluation that times out is cancelled; its late answer goes nowhere.
  std::string eval(std::string_view script,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Runs the body of an async function in the page and waits for its promise.
  std::string eval_async(std::string_view body,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Runs the loop until the script is true; false when it stays false for 20 s.
  bool wait_for(std::string_view condition);
  // Runs the loop until the predicate on the calls holds; false after 20 s.
  bool wait_for_calls(std::size_t count, std::string_view command);
  // Runs the event loop for a while.
  void pump(std::chrono::milliseconds time);

  std::vector<Call> calls() const { return calls_; }
  std::size_t count(std::string_view command) const;
  void clear_calls() { calls_.clear(); }

  // Shows the window and gives it and its web view the keyboard focus, as a user's
  // click on it would. False when the window never got the focus.
  bool show_focused();
  // Presses and releases one key on the web view, as the keyboard would: real GDK key
  // events through GTK's event dispatch (keyval from <gdk/gdkkeysyms.h>).
  void press(unsigned keyval, unsigned modifiers = 0);
  // The two halves of press(), for a key held down while something else happens.
  void key_down(unsigned keyval, unsigned modifiers = 0);
  void key_up(unsigned keyval, unsigned modifiers = 0);
  // Clicks the primary pointer button at this point of the page (CSS pixels of the
  // viewport), with real GDK button events.
  void click_at(double x, double y);
  // The halves of click_at(): the pointer moves to the point and presses the button;
  // later the button is released there.
  void button_down(double x, double y);
  void button_up(double x, double y);

  // Writes the visible web view as PNG; the window is shown first.
  bool snapshot(const std::string& png_path);
  // Follows a dark (or light) desktop preference, as the shell does for the portal.
  void prefer_dark(bool dark);

  // The text GTK's clipboard holds now, read in this process.
  std::optional<std::string> clipboard_text();

 private:
  Session();
  WebKitWebView* view() const;
  static Session*& instance();
  void key_event(int type, unsigned keyval, unsigned modifiers);
  void pointer_event(int type, double x, double y);

  std::unique_ptr<wenu_test::TempDir> root_;
  brinn::AppDirs dirs_;
  std::unique_ptr<brinn::testing::StandInPath> bin_;  // first on PATH while the session lives
  std::string bin_dir_;
  std::unique_ptr<wenu_test::TestEngine> engine_;
  std::unique_ptr<wenu_shell::App> app_;
  std::vector<Call> calls_;
  std::vector<std::string> failing_;
};

// A row of the history database, dated by its age.
struct Dictation {
  std::string text;
  std::optional<std::string> app;
  double age_seconds = 0;  // how long ago it was dictated
};
// Creates the database at `path` with these rows, oldest first as given; returns
// the ids in the same order, or an error text.
brinn::Result<std::vector<std::int64_t>> write_history(const std::string& path,
                                                       const std::vector<Dictation>& rows);

// What a child process printed and how it ended.
struct ChildResult {
  bool exited = false;  // ended within the time limit, by itself
  int status = -1;      // its exit status
  std::string out;      // its standard output
  std::string err;      // its standard error
};
// A child process that runs beside the test, its standard streams piped, while this
// process's event loop keeps running in every wait (so that it can answer the child,
// e.g. over the accessibility bus). Killed at the end if it still runs.
class RunningChild {
 public:
  explicit RunningChild(const std::vector<std::string>& argv);
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild();

  // Its next line of output, without the line feed; nothing at the end of its output
  // or when no line came within 20 s.
  std::optional<std::string> read_line();
  // Closes its standard input, reads the rest of its output and waits for its end
  // (60 s at most, then it is killed).
  ChildResult finish();

  struct Streams;

 private:
  std::shared_ptr<Streams> streams_;
};

// Runs a child process to its end while this process's event loop keeps running.
ChildResult run_child(const std::vector<std::string>& argv);

// A JavaScript string literal holding `text`.
std::string js_string(std::string_view text);

}  // namespace wenu_page_test
