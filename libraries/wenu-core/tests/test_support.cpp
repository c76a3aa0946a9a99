/*
 * Gives the tests an engine-side connection to the database and two probes of the file system.
 * EngineDb opens the file through wenu::testing::open_engine_db and turns each failure into
 * std::runtime_error, so a broken setup step stops the test at once instead of returning a result
 * to check. count and text prepare one query, read the first column of its first row and finalize
 * the statement before returning.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace wenu_test {

EngineDb::EngineDb(const std::filesystem::path& path) {
  auto opened = wenu::testing::open_engine_db(path.string());
  if (!opened)
    throw std::runtime_error("engine open failed: " + opened.error());
  db_ = std::move(*opened);
}

void EngineDb::exec(const std::string& sql) {
  char* message = nullptr;
  // A failing exec may leave message null, in which case "?" stands in the error text; a non-null
  // message is freed with sqlite3_free.
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error("engine exec failed: " + text);
  }
}

std::int64_t EngineDb::insert(const Dictation& d) {
  auto ids = wenu::testing::insert_dictations(db_.get(), {d});
  if (!ids)
    throw std::runtime_error(ids.error());
  // One dictation was passed in, so the first id returned is its row id.
  return ids->front();
}

void EngineDb::insert_all(const std::vector<Dictation>& all) {
  if (auto ids = wenu::testing::insert_dictations(db_.get(), all); !ids)
    throw std::runtime_error(ids.error());
}

std::int64_t EngineDb::count(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("count: ") + sqlite3_errmsg(db_.get()));
  }
  // -1 means the query gave no row; a NULL value in the first column reads as 0.
  std::int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return value;
}

std::string EngineDb::text(const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("text: ") + sqlite3_errmsg(db_.get()));
  }
  std::string value;
  // Both no row and a NULL value give an empty string.
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0)) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  sqlite3_finalize(s);
  return value;
}

std::uintmax_t file_size(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Any error gives 0, so a missing file and an empty file read the same.
  return error ? 0 : size;
}

unsigned file_mode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return 0;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type; 0 when stat
  // fails.
  return info.st_mode & 07777;
}

}  // namespace wenu_test
