#include "bare_sqlite.h"

#include "bench_run.h"

#include <wenu/history.h>
#include <wenu/history_testing.h>

namespace wenu_bench {

void bare_open(BareConn& conn, const std::string& path, int flags) {
  if (sqlite3_open_v2(path.c_str(), &conn.db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    fail("cannot open " + path);
  // A statement that meets a lock keeps retrying for up to 2000 ms before it reports busy.
  sqlite3_busy_timeout(conn.db, 2000);
}

BareConn::BareConn(const std::string& path, int flags) {
  bare_open(*this, path, flags);
}

void bare_prepare(sqlite3* db, BareStmt& stmt, const std::string& sql) {
  if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt.s, nullptr) !=
      SQLITE_OK)
    fail(sqlite3_errmsg(db));
}

sqlite3_stmt* Statements::get(const std::string& sql) {
  // try_emplace inserts an empty BareStmt only for SQL it has not seen, and `fresh` says whether
  // that entry still needs preparing.
  auto [at, fresh] = kept_.try_emplace(sql);
  if (fresh)
    bare_prepare(db_, at->second, sql);
  // The statement is reset and its bindings cleared on every call, so one left mid-step or still
  // bound by its last user starts over with no parameters.
  sqlite3_reset(at->second.s);
  sqlite3_clear_bindings(at->second.s);
  return at->second.s;
}

void open_as_store(StoreConns& conns, const std::string& path, bool with_reader) {
  bare_open(conns.rw, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const std::string pragmas(wenu::testing::pragma_batch());
  const std::string schema(wenu::testing::schema_batch());
  if (sqlite3_exec(conns.rw.db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(conns.rw.db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    fail(sqlite3_errmsg(conns.rw.db));
  if (with_reader)
    bare_open(conns.ro, path, SQLITE_OPEN_READONLY);
}

LeanReader::LeanReader(const std::string& path)
    : conn(path, SQLITE_OPEN_READONLY), statements(conn.db) {}

}  // namespace wenu_bench
