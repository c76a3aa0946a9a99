// Helpers for the store's tests: temporary directories, and a database filled
// the way the engine fills it (plain INSERTs, indexed by the schema's trigger).
#pragma once

#include <brinn/fd.h>
#include <brinn/process.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// One dictation as the engine writes it; `text` and `app` are raw bytes.
struct Dictation {
  Dictation(std::string t, std::optional<std::string> a = std::nullopt, double when = 1.7e9,
            std::optional<std::int64_t> row_id = std::nullopt)
      : text(std::move(t)), app(std::move(a)), at(when), id(row_id) {}
  std::string text;
  std::optional<std::string> app;
  double at = 1'700'000'000.0;
  std::optional<std::int64_t> id;  // none: the next id
};

// The engine's side of the database: its own read-write connection.
class EngineDb {
 public:
  explicit EngineDb(const std::filesystem::path& path);  // creates the schema
  ~EngineDb();
  EngineDb(const EngineDb&) = delete;
  EngineDb& operator=(const EngineDb&) = delete;

  std::int64_t insert(const Dictation& d);
  void insert_all(const std::vector<Dictation>& all);  // in one transaction
  void exec(const std::string& sql);
  std::int64_t count(const std::string& sql);  // first column of the first row
  std::string text(const std::string& sql);    // the same, as text
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

std::uintmax_t file_size(const std::filesystem::path& path);  // 0 when missing
unsigned file_mode(const std::filesystem::path& path);        // permission bits

// A child process with pipes to its standard input and output; killed and reaped
// with its owner while still running.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::string read_line();  // "" at end of output
  void close_input();
  int wait();  // the exit status

 private:
  brinn::UniqueFd in_;
  brinn::UniqueFd out_;
  std::optional<brinn::ChildProcess> process_;
};

}  // namespace wenu_test
