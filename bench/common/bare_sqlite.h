// Bare SQLite as the references use it: owners for a connection and a statement,
// and the connections the store opens for a keystroke, with the same batches.
#pragma once

#include <sqlite3.h>

#include <string>

namespace wenu_bench {

struct BareConn {
  sqlite3* db = nullptr;
  BareConn() = default;
  BareConn(const BareConn&) = delete;
  BareConn& operator=(const BareConn&) = delete;
  ~BareConn() { sqlite3_close(db); }
};

struct BareStmt {
  sqlite3_stmt* s = nullptr;
  BareStmt() = default;
  BareStmt(const BareStmt&) = delete;
  BareStmt& operator=(const BareStmt&) = delete;
  ~BareStmt() { sqlite3_finalize(s); }
};

// sqlite3_open_v2 with `flags` and no mutex, then a busy timeout of 2000 ms, as the store.
void bare_open(BareConn& conn, const std::string& path, int flags);
// sqlite3_prepare_v3 with SQLITE_PREPARE_PERSISTENT, as the store's statement cache.
void bare_prepare(BareConn& conn, BareStmt& stmt, const std::string& sql);

// What a fresh History and its reader do before the first query: a read-write
// connection with the pragma and schema batches, then a read-only connection.
struct StoreConns {
  BareConn rw;
  BareConn ro;
};
void open_as_store(StoreConns& conns, const std::string& path, bool with_reader);

}  // namespace wenu_bench
