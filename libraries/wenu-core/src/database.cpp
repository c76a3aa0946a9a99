/*
 * Implements the SQLite plumbing: deleters for handles and statements, error texts built from
 * SQLite's codes and messages, opening a connection with its flags and busy timeout, and running a
 * batch through sqlite3_exec.
 */
#include "connection.h"

#include <brinn/utf8.h>
#include <sqlite3.h>

#include <string>

#include "batch.h"
#include "utf8.h"

namespace wenu {

void CloseDatabase::operator()(sqlite3* db) const {
  sqlite3_close(db);
}

void FinalizeStatement::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

std::string db_error_text(const DbFailure& failure) {
  if (!failure.db) {
    // With no connection to ask, the message comes from sqlite3_errstr on the code alone.
    return "Error code " + std::to_string(failure.code) + ": " + sqlite3_errstr(failure.code);
  }
  std::string text = last_error_text(failure.db);
  // Masking with 0xff keeps the primary result code, so extended can't-open codes also get the
  // path appended.
  if (failure.open_path && (failure.code & 0xff) == SQLITE_CANTOPEN) {
    text += ": ";
    // The path's bytes need not be UTF-8, so they are decoded lossily.
    text += brinn::decode_utf8_lossy(failure.open_path->native());
  }
  return text;
}

std::string last_error_text(sqlite3* db) {
  const char* message = sqlite3_errmsg(db);
  if (!message)
    return "unknown error";
  return brinn::decode_utf8_lossy(message);
}

brinn::Result<DbHandle> open_database(const std::filesystem::path& path, bool read_only) {
  const std::string& native = path.native();
  // sqlite3_open_v2 takes a C string, which a NUL would cut short, so the path is refused; the
  // message shows only the part before the NUL.
  if (native.find('\0') != std::string::npos) {
    return brinn::fail("database path holds a NUL byte: " +
                       brinn::decode_utf8_lossy(detail::cut_at_nul(native)));
  }
  const int flags = read_only ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(native.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before the code is checked, since SQLite may hand one back even when the
  // open fails.
  DbHandle db(raw);  // closes a handle SQLite returned with a failure
  if (opened != SQLITE_OK)
    return brinn::fail(db_error_text({opened, raw, &path}));
  // On a locked database, SQLite retries for up to 2000 ms before reporting SQLITE_BUSY.
  const int timed = sqlite3_busy_timeout(raw, 2000);
  if (timed != SQLITE_OK)
    return brinn::fail(db_error_text({timed, raw, nullptr}));
  return db;
}

namespace detail {

brinn::Result<void> run_batch(sqlite3* db, const char* sql) {
  // With no callback the rows are dropped; sqlite3_exec stops at the first failing statement and
  // returns its code.
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    return brinn::fail(db_error_text({rc, db, nullptr}));
  return {};
}

}  // namespace detail
}  // namespace wenu
