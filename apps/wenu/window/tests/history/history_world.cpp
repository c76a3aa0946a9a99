#include "history_world.h"

#include "page/dispatch.h"
#include "shell/invoke.h"
#include "tests/support/test_engine.h"

#include <brinn/words.h>
#include <wenu/history.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace history_test {
namespace fs = std::filesystem;

namespace {

// The deleter closes the connection on every exit, including when `fail` throws.
struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

// Opens the database as the engine does: read-write, creating, WAL and the schema.
Db open_engine_db(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is wrapped before rc is checked because sqlite3_open_v2 can hand back a handle even
  // when it fails, and that handle still has to be closed.
  Db db(raw);
  if (rc != SQLITE_OK)
    fail("open " + path + ": " + sqlite3_errstr(rc));
  // A lock held by another connection makes statements wait up to 2000 ms instead of failing at
  // once with SQLITE_BUSY.
  sqlite3_busy_timeout(db.get(), 2000);
  const std::string batch = std::string(wenu::kPragmaBatch) + std::string(wenu::kSchemaBatch);
  if (sqlite3_exec(db.get(), batch.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(std::string("schema: ") + sqlite3_errmsg(db.get()));
  return db;
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(std::string(sql) + ": " + sqlite3_errmsg(db));
}

// The order is data, config, state, runtime, so db_path() resolves to
// root/xdg-data/wenu/History.sqlite.
brinn::AppDirs dirs_under(const std::string& root) {
  return brinn::AppDirs{root + "/xdg-data/wenu", root + "/xdg-config/wenu",
                        root + "/xdg-state/wenu", root + "/xdg-run/wenu"};
}

}  // namespace

// temp_ is declared before state_, so it is built first. state_ reads temp_->path(), so swapping
// the two members would read an unset pointer.
HistoryWorld::HistoryWorld()
    : temp_(std::make_unique<wenu_test::TempDir>()),
      state_{dirs_under(temp_->path()), brinn::Words::load("wenu", "en")} {
  // Only bin and home are created, and the xdg directories are left absent until something writes
  // there.
  fs::create_directories(bin());
  fs::create_directories(root() + "/home");
}

HistoryWorld::~HistoryWorld() = default;

std::string HistoryWorld::root() const {
  return temp_->path();
}

void HistoryWorld::create_database() const {
  open_engine_db(db_path());
}

// The insert is prepared once and rebound for each row inside one BEGIN/COMMIT. If a step fails,
// `fail` throws before COMMIT, and closing the connection drops the open transaction.
std::vector<std::int64_t> HistoryWorld::add(const std::vector<Dictation>& rows) const {
  Db db = open_engine_db(db_path());
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "INSERT INTO dictations(at, text, app) VALUES (?, ?, ?)", -1,
                         &raw, nullptr) != SQLITE_OK) {
    fail(sqlite3_errmsg(db.get()));
  }
  Stmt insert(raw);
  exec(db.get(), "BEGIN");
  std::vector<std::int64_t> ids;
  for (const Dictation& row : rows) {
    sqlite3_bind_double(insert.get(), 1, row.at);
    // The explicit length keeps any embedded NUL bytes, and SQLITE_TRANSIENT makes SQLite take its
    // own copy of the text.
    sqlite3_bind_text(insert.get(), 2, row.text.data(), static_cast<int>(row.text.size()),
                      SQLITE_TRANSIENT);
    if (row.app) {
      sqlite3_bind_text(insert.get(), 3, row.app->data(), static_cast<int>(row.app->size()),
                        SQLITE_TRANSIENT);
    } else {
      // An app of nullopt is stored as SQL NULL, which the history list reports as "app":null.
      sqlite3_bind_null(insert.get(), 3);
    }
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
      fail(sqlite3_errmsg(db.get()));
    // Reset is needed before the statement can run again, and it leaves last_insert_rowid
    // unchanged, so the id read next belongs to this row.
    sqlite3_reset(insert.get());
    ids.push_back(sqlite3_last_insert_rowid(db.get()));
  }
  exec(db.get(), "COMMIT");
  return ids;
}

void HistoryWorld::remove(std::int64_t id) const {
  Db db = open_engine_db(db_path());
  // The id is formatted by std::to_string, so only a number literal enters the SQL.
  exec(db.get(), ("DELETE FROM dictations WHERE id = " + std::to_string(id)).c_str());
}

Answer HistoryWorld::call(const std::string& command, const std::string& args_json) const {
  wenu_shell::StateManager states;
  states.manage(state_);
  Answer answer;
  wenu_shell::CallArgs args;
  args.json = args_json;
  // No window is passed, and the reply callback copies ok and the payload into `answer`, so those
  // two fields hold data only when the command replied.
  wenu_shell::Invoke call(command, std::move(args), &states, nullptr,
                          [&](bool ok, std::string payload) {
                            answer.ok = ok;
                            answer.payload = std::move(payload);
                          });
  // handled records whether dispatch knew the command, and answered records separately whether the
  // command gave a reply.
  answer.handled = wenu_window::dispatch_command(call);
  answer.answered = call.answered();
  return answer;
}

// Every inherited entry whose name matches one in `set` is dropped, and `set` is appended last.
// For example, PATH=/usr/bin inherited with extra PATH=/x leaves only PATH=/x, while
// "WAYLAND_DISPLAY=" replaces the variable with an empty value.
std::vector<std::string> HistoryWorld::child_env(const std::vector<std::string>& extra) const {
  std::vector<std::string> set = {
      "HOME=" + root() + "/home",
      "XDG_DATA_HOME=" + root() + "/xdg-data",
      "XDG_CONFIG_HOME=" + root() + "/xdg-config",
      "XDG_STATE_HOME=" + root() + "/xdg-state",
      "XDG_RUNTIME_DIR=" + root() + "/xdg-run",
  };
  set.insert(set.end(), extra.begin(), extra.end());
  // The name is the text before the first '='; an entry without '=' is compared whole.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : set)
      replaced = replaced || name_of(x) == name_of(entry);
    if (!replaced)
      env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

ChildRun HistoryWorld::run(const std::vector<std::string>& argv_text,
                           const std::vector<std::string>& env_text) const {
  // The counter is mutable so that `run` can stay const. It gives each child its own files, such
  // as child-1.out and child-1.out.err, so output from an earlier run is never overwritten.
  const std::string out_path = root() + "/child-" + std::to_string(++runs_) + ".out";
  const std::string err_path = out_path + ".err";
  // Copies are taken so that data() yields the non-const char* that posix_spawn's argument arrays
  // need.
  std::vector<std::string> args = argv_text, env = env_text;
  std::vector<char*> argv, envp;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so a child that reads input gets end of file at once instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path, and envp replaces the child's
  // whole environment.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildRun result;
  // posix_spawn returns an error number rather than setting errno, and exit_code stays -1 here.
  if (spawned != 0) {
    result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  // waitpid is retried when a signal interrupts it, so the child is always reaped before its files
  // are read.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exit_code at -1.
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  // The files are read only after the child has exited, and a file that cannot be read counts as
  // empty output.
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

double now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // Whole seconds plus nanoseconds over 1e9 give epoch seconds with a fraction, in the same units
  // the rows' `at` uses.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool exists(const std::string& path) {
  // F_OK checks only that the path exists, so a directory also counts.
  return ::access(path.c_str(), F_OK) == 0;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // The old value is copied before setenv or unsetenv runs, because the pointer getenv returned
  // may not survive either call.
  if (const char* old = std::getenv(name))
    old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  // A variable that was unset before is unset again, and one that held an empty value gets the
  // empty value back.
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace history_test
