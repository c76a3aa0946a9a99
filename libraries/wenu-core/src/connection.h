// SQLite connections: the owners of a handle and a statement, one open connection
// with its statement cache, opening, and the texts of SQLite's failures.
#pragma once

#include <brinn/result.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace wenu {

struct CloseDatabase {
  void operator()(sqlite3* db) const;  // sqlite3_close; a failure is ignored
};
using DbHandle = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const;  // sqlite3_finalize
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Most statements a connection keeps prepared; one more empties the cache whole.
inline constexpr std::size_t kStatementCacheSize = 64;

// One open connection with its prepared statements, keyed by their exact SQL text.
// The statements are declared after the handle so that they are finalized first.
struct DbConn {
  explicit DbConn(DbHandle h) : handle(std::move(h)) {}
  DbHandle handle;
  std::unordered_map<std::string, Statement> statements;
};

// Opens `path` (a plain file name, never a URI) read-write and creating, or
// read-only, in multi-thread mode with a busy timeout of 2000 ms.
brinn::Result<DbHandle> open_database(const std::filesystem::path& path, bool read_only);

// A failure reported by SQLite. `db` is the connection to ask for the message
// (null when SQLite could not allocate one); `open_path` is set for a failed open.
struct DbFailure {
  int code = 0;
  sqlite3* db = nullptr;
  const std::filesystem::path* open_path = nullptr;
};
std::string db_error_text(const DbFailure& failure);

// The connection's current error message, "unknown error" when it has none.
std::string last_error_text(sqlite3* db);

// The prepared statement for `sql`, owned by the cache of `conn`.
brinn::Result<sqlite3_stmt*> cached_statement(DbConn& conn, std::string_view sql);

}  // namespace wenu
