#include "command_env.h"

#include "page/dispatch.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wenu_test {
namespace fs = std::filesystem;

namespace {

// Matches the engine's history layout: an FTS5 index with external content over dictations, kept
// current by an insert trigger, so rows added by make_history are also searchable.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS dictations(id INTEGER PRIMARY KEY, at REAL NOT NULL, text TEXT "
    "NOT NULL, app TEXT, bundle TEXT);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS dictations_fts USING fts5(text, app, "
    "content='dictations', content_rowid='id', tokenize='unicode61 remove_diacritics 2');"
    "CREATE TRIGGER IF NOT EXISTS dictations_indexed AFTER INSERT ON dictations BEGIN "
    "INSERT INTO dictations_fts(rowid, text, app) VALUES (new.id, new.text, new.app); END;";

// Wraps text in single quotes for sh, replacing each quote with '\'' so it can't end the quoting
// early; a'b becomes 'a'\''b'.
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

}  // namespace

// Polls every 10 ms up to 1000 times, about 10 s in all, then gives up and returns false.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (::access(path.c_str(), F_OK) == 0)
      return true;
    ::usleep(10 * 1000);
  }
  return false;
}

// With WNOHANG, waitpid returns 0 while a child still runs and reaps a zombie if one exists; only
// the ECHILD failure means no child remains, so a zombie found here is reaped and the call still
// reports false.
bool no_children_left() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// root_ is built from temp_, which works because temp_ is declared first and so is constructed
// first.
CommandEnv::CommandEnv() : temp_(std::make_unique<TempDir>()), root_{temp_->path()} {
  fs::create_directories(root_ / "bin");
  set_env("HOME", root_ / "home");
  set_env("XDG_CONFIG_HOME", root_ / "config");
  set_env("XDG_DATA_HOME", root_ / "data");
  set_env("XDG_STATE_HOME", root_ / "state");
  set_env("XDG_RUNTIME_DIR", root_ / "run");
  // An empty LANGUAGE and LC_ALL=C.UTF-8 keep message and locale behaviour the same on every
  // machine.
  set_env("LANGUAGE", "");
  set_env("LC_ALL", "C.UTF-8");
  const char* path = std::getenv("PATH");
  set_env("PATH", bin() + ":" + (path ? path : "/usr/bin:/bin"));
  // Made only after the variables above are set, so whatever AppDirs::make reads from the
  // environment already points into the temporary root.
  dirs_ = brinn::AppDirs::make("Wenu");
  // The XDG base directory specification requires the runtime directory to be mode 0700.
  fs::create_directories(dirs_.runtime);
  ::chmod(dirs_.runtime.c_str(), 0700);
}

// The engine is stopped while the temporary paths still exist; variables that had no earlier value
// are unset rather than set to empty.
CommandEnv::~CommandEnv() {
  if (engine_)
    engine_->stop();
  for (const auto& [name, value] : saved_env_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

// Only the first call per name records the old value, so a later override such as
// only_private_path still restores what the process had before the test.
void CommandEnv::set_env(const std::string& name, const std::string& value) {
  if (!saved_env_.count(name)) {
    const char* old = std::getenv(name.c_str());
    saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

wenu_window::AppState CommandEnv::state(const std::string& language) const {
  return state_with(brinn::Words::load("wenu", language));
}

wenu_window::AppState CommandEnv::state_with(brinn::Words texts) const {
  return wenu_window::AppState{dirs_, std::move(texts)};
}

// The answer callback fills the same Answer that is returned. When events is shared with a
// RecordingWindow, "answer" or "error" lands after any window requests in one order. handled says
// whether dispatch recognised the command; answered says whether the callback ran.
Answer CommandEnv::call(const std::string& command, const std::string& args_json,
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

// The events vector only keeps the RecordingWindow valid during the call; its contents are
// dropped.
Answer CommandEnv::call(const std::string& command, const std::string& args_json) const {
  wenu_window::AppState app = state();
  std::vector<std::string> events;
  return call(command, args_json, &app, std::make_shared<RecordingWindow>(&events));
}

// Escapes quotes and backslashes to build a JSON string argument; a"b becomes {"action":"a\"b"}.
Answer CommandEnv::act(const std::string& action) const {
  std::string args = "{\"action\":\"";
  for (char c : action) {
    if (c == '"' || c == '\\')
      args += '\\';
    args += c;
  }
  return call("act", args + "\"}");
}

// Aborts on failure, so tests never hold a missing engine.
TestEngine& CommandEnv::start_engine() {
  auto started = TestEngine::start(socket_path());
  if (!started)
    std::abort();
  engine_ = std::move(*started);
  return *engine_;
}

// The default file is rewritten on every call. The script appends each argument line to pactl.log,
// prints sources or the default, and exits 1 for any other request or when the sources file is
// absent.
void CommandEnv::fake_pactl(std::optional<std::string> sources, std::string default_source) const {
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

// The script writes to a file named after its pid and then renames it, so wait_for_file sees the
// log only when it is complete. The log holds the argument count, the arguments and the SigIgn
// line from the script's own /proc status.
void CommandEnv::fake_xdg_open() const {
  const std::string log = xdg_open_log();
  write_script(bin() + "/xdg-open", "log=" + quoted(log) +
                                        "\n"
                                        "{ echo \"$#\"; printf '%s\\n' \"$@\";"
                                        " grep '^SigIgn:' /proc/$$/status; } > \"$log.$$\"\n"
                                        "mv \"$log.$$\" \"$log\"\n");
}

void CommandEnv::only_private_path() {
  set_env("PATH", bin());
}

void CommandEnv::write_settings(const std::string& text) const {
  fs::create_directories(dirs_.config);
  std::ofstream(settings_path(), std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::string> CommandEnv::read_settings() const {
  return read_file(settings_path());
}

wenu_window::Settings CommandEnv::load() const {
  return wenu_window::load_settings(dirs_.config);
}

void CommandEnv::save(const wenu_window::Settings& settings) const {
  if (!wenu_window::save_settings(settings, dirs_.config))
    std::abort();
}

// Every row gets the same timestamp and app 'x'; SQLITE_TRANSIENT makes SQLite copy each text
// before the loop's string changes.
void CommandEnv::make_history(const std::vector<std::string>& texts) const {
  fs::create_directories(dirs_.data);
  sqlite3* db = nullptr;
  if (sqlite3_open(history_path().c_str(), &db) != SQLITE_OK)
    std::abort();
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO dictations(at, text, app) VALUES (1700000000.5, ?, 'x')", -1,
                     &insert, nullptr);
  for (const std::string& text : texts) {
    sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// Checked first so a missing file reads as nullopt. A failed open or query also leaves rows empty,
// and the handle is closed in both cases.
std::optional<std::int64_t> CommandEnv::history_rows() const {
  if (::access(history_path().c_str(), F_OK) != 0)
    return std::nullopt;
  sqlite3* db = nullptr;
  std::optional<std::int64_t> rows;
  if (sqlite3_open_v2(history_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM dictations", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return rows;
}

// Each inherited NAME=value entry whose NAME= prefix matches an entry in extra is dropped, and
// extra is appended, so "PATH=/x" replaces PATH instead of adding a second copy.
ChildRun CommandEnv::invoke(const std::vector<std::string>& args,
                            const std::vector<std::string>& extra) const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) {
      replaced = replaced || entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
    }
    if (!replaced)
      env.push_back(entry);
  }
  for (const std::string& x : extra)
    env.push_back(x);
  std::vector<std::string> argv_text = {WENU_INVOKE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps the child from inheriting the read ends; the dup2 onto 1 and 2 yields
  // descriptors without that flag, so the write ends survive exec.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = -1;
  ChildRun run;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // A failed spawn returns exit_code -1 and empty output.
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
  }
  // Both pipes are drained together until each reports end of file, so a child filling one pipe
  // can't block while the other is read.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves exit_code at -1.
  if (WIFEXITED(status))
    run.exit_code = WEXITSTATUS(status);
  return run;
}

}  // namespace wenu_test
