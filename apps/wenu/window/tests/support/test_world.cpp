#include "tests/support/test_world.h"

#include "commands/dispatch.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wenu_test {
namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes for the shell and turns each embedded quote into close, escaped
// quote and reopen. For example, a'b becomes 'a'\''b', which reaches the script as a'b.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Turns the helper's error result into an exception that carries its text, so callers here need no
// error branch.
wenu::testing::EngineDb open_engine_db(const std::string& path) {
  auto db = wenu::testing::open_engine_db(path);
  if (!db)
    throw std::runtime_error(db.error());
  return std::move(*db);
}

}  // namespace

// Polls every 10 ms, up to 1000 times, which is about 10 seconds. Returns false if the file never
// appears. F_OK checks existence only.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (::access(path.c_str(), F_OK) == 0)
      return true;
    ::usleep(10 * 1000);
  }
  return false;
}

// CLOCK_REALTIME counts from the epoch. The nanosecond part is divided by 1e9, so 5 s and
// 250000000 ns give 5.25.
double now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TestWorld::TestWorld() {
  // An empty LANGUAGE and LC_ALL set to C.UTF-8 keep the caller's locale out of the messages the
  // code under test produces.
  home_.set_env("LANGUAGE", "");
  home_.set_env("LC_ALL", "C.UTF-8");
  // Members are built in declaration order, so home_ and bin_ already exist when the directories
  // are resolved here.
  dirs_ = brinn::AppDirs::make("Wenu");
  // Created and narrowed to mode 0700 before any engine can bind its socket inside.
  fs::create_directories(dirs_.runtime);
  ::chmod(dirs_.runtime.c_str(), 0700);
}

// engine_ is declared after the home and dirs, so this stop runs while the socket directory still
// exists.
TestWorld::~TestWorld() {
  if (engine_)
    engine_->stop();
}

wenu_window::AppState TestWorld::state(const std::string& language) const {
  return state_with(brinn::Words::load("wenu", language));
}

wenu_window::AppState TestWorld::state_with(brinn::Words texts) const {
  return wenu_window::AppState{dirs_, std::move(texts)};
}

// A fresh StateManager is built for each call, so managed state never carries over between calls.
// The callback records ok and the payload, and appends "answer" or "error" to the same events
// vector the recording window writes to, so a test sees where the answer falls among the window
// requests. handled is dispatch_command's return value. answered says whether the Invoke was
// settled at all.
Answer TestWorld::call(const std::string& command, const std::string& args_json,
                       const wenu_window::AppState* state, wenu_shell::Window window,
                       std::vector<std::string>* events) const {
  wenu_shell::StateManager states;
  if (state)
    states.manage(*state);
  Answer answer;
  wenu_shell::Invoke invoke(command, wenu_shell::CallArgs{args_json, false}, &states,
                            std::move(window), [&](bool ok, std::string payload) {
                              answer.ok = ok;
                              answer.payload = std::move(payload);
                              if (events)
                                events->push_back(ok ? "answer" : "error");
                            });
  answer.handled = wenu_window::dispatch_command(invoke);
  answer.answered = invoke.answered();
  return answer;
}

// The events vector lives only for this call, so the recording window's requests are dropped. Use
// the longer overload to inspect them.
Answer TestWorld::call(const std::string& command, const std::string& args_json) const {
  wenu_window::AppState app = state();
  std::vector<std::string> events;
  return call(command, args_json, &app, std::make_shared<RecordingWindow>(&events));
}

// Escapes only the double quote and the backslash when building the JSON string. For example, hi"x
// gives {"action":"hi\"x"}.
Answer TestWorld::act(const std::string& action) const {
  std::string args = "{\"action\":\"";
  for (char c : action) {
    if (c == '"' || c == '\\')
      args += '\\';
    args += c;
  }
  return call("act", args + "\"}");
}

// Assigning engine_ replaces and destroys any engine started before. A failed start throws its
// error text.
TestEngine& TestWorld::start_engine() {
  auto started = TestEngine::start(socket_path());
  if (!started)
    throw std::runtime_error(started.error());
  engine_ = std::move(*started);
  return *engine_;
}

// With sources set to nullopt, the sources file is removed, so the script exits 1 for "list short
// sources". The default file is rewritten on every call and is empty unless a value is given. Each
// run of the script appends its arguments to pactl.log in the bin directory. Any other subcommand
// exits 1.
void TestWorld::fake_pactl(std::optional<std::string> sources, std::string default_source) const {
  const std::string dir = bin();
  if (sources) {
    std::ofstream(dir + "/pactl.sources", std::ios::binary | std::ios::trunc) << *sources;
  } else {
    fs::remove(dir + "/pactl.sources");
  }
  std::ofstream(dir + "/pactl.default", std::ios::binary | std::ios::trunc) << default_source;
  write_script(dir + "/pactl",
               "dir=" + quoted(dir) +
                   "\n"
                   "echo \"$*\" >> \"$dir/pactl.log\"\n"
                   "case \"$*\" in\n"
                   "  'list short sources') [ -f \"$dir/pactl.sources\" ] || exit 1\n"
                   "    cat \"$dir/pactl.sources\" ;;\n"
                   "  get-default-source) cat \"$dir/pactl.default\" ;;\n"
                   "  *) exit 1 ;;\n"
                   "esac\n");
}

// The script writes its argument count, each argument on its own line, and the SigIgn line of its
// own status into a file named with its pid. It then renames that file onto the log, so the log
// appears only when complete, as wait_for_file expects.
void TestWorld::fake_xdg_open() const {
  const std::string log = xdg_open_log();
  write_script(bin() + "/xdg-open", "log=" + quoted(log) +
                                        "\n"
                                        "{ echo \"$#\"; printf '%s\\n' \"$@\";"
                                        " grep '^SigIgn:' /proc/$$/status; } > \"$log.$$\"\n"
                                        "mv \"$log.$$\" \"$log\"\n");
}

void TestWorld::only_private_path() {
  bin_.use_only();
}

// A fresh home has no config directory, so it is created first. The file is truncated, not
// appended to.
void TestWorld::write_settings(const std::string& text) const {
  fs::create_directories(dirs_.config);
  std::ofstream(settings_path(), std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::string> TestWorld::read_settings() const {
  return read_file(settings_path());
}

wenu_settings::Settings TestWorld::load() const {
  return wenu_settings::load_settings(dirs_.config);
}

void TestWorld::save(const wenu_settings::Settings& settings) const {
  // save_settings reports failure through its return value, which is turned into an exception
  // here.
  if (!wenu_settings::save_settings(settings, dirs_.config))
    throw std::runtime_error("cannot save the settings");
}

void TestWorld::create_database() const {
  open_engine_db(history_path());
}

std::vector<std::int64_t> TestWorld::add(const std::vector<Dictation>& rows) const {
  auto ids = wenu::testing::write_history(history_path(), rows);
  if (!ids)
    throw std::runtime_error(ids.error());
  return std::move(*ids);
}

// Every row gets app "x" and the same fixed time, and the returned ids are discarded.
void TestWorld::make_history(const std::vector<std::string>& texts) const {
  std::vector<Dictation> rows;
  for (const std::string& text : texts)
    rows.push_back({text, "x", 1700000000.5});
  add(rows);
}

void TestWorld::remove(std::int64_t id) const {
  auto db = open_engine_db(history_path());
  // The id is an integer formatted into the SQL text, so no binding is needed. A failure carries
  // both the statement and SQLite's message.
  const std::string sql = "DELETE FROM dictations WHERE id = " + std::to_string(id);
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.get()));
}

std::optional<std::int64_t> TestWorld::history_rows() const {
  // A missing file gives nullopt before any open is attempted. The read-only open cannot create
  // the file.
  if (::access(history_path().c_str(), F_OK) != 0)
    return std::nullopt;
  sqlite3* db = nullptr;
  std::optional<std::int64_t> rows;
  // A failed open, prepare or step leaves rows empty, and the result reads as unreadable.
  if (sqlite3_open_v2(history_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM dictations", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  // Closed even when the open failed, because SQLite can still return a handle that must be
  // released. Closing a null handle does nothing.
  sqlite3_close(db);
  return rows;
}

ChildRun TestWorld::run(const std::vector<std::string>& argv,
                        const std::vector<std::string>& extra) const {
  // runs_ is mutable so a const world can number its runs. Each child's output goes to its own
  // file: child-1.out, then child-2.out, and so on.
  return run_child(argv, extra, home_ / ("child-" + std::to_string(++runs_) + ".out"));
}

ChildRun TestWorld::invoke(const std::vector<std::string>& args,
                           const std::vector<std::string>& extra) const {
  // WENU_INVOKE, the program's path, becomes argv[0] ahead of the given arguments.
  std::vector<std::string> argv = {WENU_INVOKE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, extra);
}

}  // namespace wenu_test
