// Helpers for the store's tests: temporary directories, and a database filled
// the way the engine fills it (plain INSERTs, indexed by the schema's trigger).
#pragma once

#include <brinn/piped_child.h>
#include <brinn/temp_dir.h>
#include <sqlite3.h>
#include <wenu/history_testing.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir : public brinn::testing::TempDir {
 public:
  TempDir() : brinn::testing::TempDir("wenu-core") {}
};

using wenu::testing::Dictation;

// The engine's side of the database: its own read-write connection.
class EngineDb {
 public:
  explicit EngineDb(const std::filesystem::path& path);  // creates the schema
  EngineDb(const EngineDb&) = delete;
  EngineDb& operator=(const EngineDb&) = delete;

  std::int64_t insert(const Dictation& d);
  void insert_all(const std::vector<Dictation>& all);  // in one transaction
  void exec(const std::string& sql);
  std::int64_t count(const std::string& sql);  // first column of the first row
  std::string text(const std::string& sql);    // the same, as text
  sqlite3* handle() const { return db_.get(); }

 private:
  wenu::testing::EngineDb db_;
};

std::uintmax_t file_size(const std::filesystem::path& path);  // 0 when missing
unsigned file_mode(const std::filesystem::path& path);        // permission bits

// A child process with pipes to its standard input and output.
using brinn::testing::PipedChild;
using Child = PipedChild;

}  // namespace wenu_test
