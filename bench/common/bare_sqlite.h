// Bare SQLite as the references use it: owners for a connection and a statement,
// and the connections the store opens for a keystroke, with the same batches.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

namespace wenu_bench {

struct BareConn {
  sqlite3* db = nullptr;
  BareConn() = default;
  BareConn(const std::string& path, int flags);  // bare_open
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
void bare_prepare(sqlite3* db, BareStmt& stmt, const std::string& sql);

// Statements on one connection by their SQL text, each prepared (as bare_prepare) on
// first use and kept while this lives.
class Statements {
 public:
  explicit Statements(sqlite3* db) : db_(db) {}
  // The statement for `sql`, reset and with no bindings.
  sqlite3_stmt* get(const std::string& sql);

 private:
  sqlite3* db_;
  std::map<std::string, BareStmt> kept_;
};

// What a fresh History and its reader do before the first query: a read-write
// connection with the pragma and schema batches, then a read-only connection.
struct StoreConns {
  BareConn rw;
  BareConn ro;
};
void open_as_store(StoreConns& conns, const std::string& path, bool with_reader);

// The lean reference: one read-only connection opened once, every statement prepared
// once on it.
struct LeanReader {
  explicit LeanReader(const std::string& path);
  BareConn conn;
  Statements statements;
};

}  // namespace wenu_bench
