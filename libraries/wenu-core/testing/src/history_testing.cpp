#include <wenu/history_testing.h>

#include "connection.h"
#include "inspection.h"
#include "rows.h"
#include "schema.h"

#include <sqlite3.h>

#include <filesystem>
#include <string_view>

namespace wenu::testing {
namespace {

std::string error_of(sqlite3* db, std::string_view what) {
  // A null handle means sqlite3_open_v2 could not allocate one, so there is no message to read.
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

brinn::Result<void> exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return brinn::fail(error_of(db, sql));
  return {};
}

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

void CloseEngineDb::operator()(sqlite3* db) const {
  sqlite3_close(db);
}

brinn::Result<EngineDb> open_engine_db(const std::string& path) {
  std::error_code ignored;
  // Errors are ignored here; if the directories cannot be made, the open below reports the
  // failure.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is wrapped before rc is checked, so it is closed even when the open fails.
  EngineDb db(raw);
  if (rc != SQLITE_OK)
    return brinn::fail(error_of(raw, "open " + path));
  // Waits up to 2000 ms on a locked database rather than failing at once.
  sqlite3_busy_timeout(raw, 2000);
  for (std::string_view batch : {wenu::kPragmaBatch, wenu::kSchemaBatch}) {
    if (auto done = exec(raw, std::string(batch)); !done)
      return brinn::fail(done.error());
  }
  return db;
}

brinn::Result<std::vector<std::int64_t>> insert_dictations(sqlite3* db,
                                                           const std::vector<Dictation>& rows) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO dictations(id, at, text, app) VALUES (?, ?, ?, ?)", -1,
                         &raw, nullptr) != SQLITE_OK) {
    return brinn::fail(error_of(db, "prepare insert"));
  }
  std::unique_ptr<sqlite3_stmt, Finalize> insert(raw);
  if (auto begun = exec(db, "BEGIN"); !begun)
    return brinn::fail(begun.error());
  std::vector<std::int64_t> ids;
  for (const Dictation& row : rows) {
    // A NULL id lets SQLite pick the next rowid for the INTEGER PRIMARY KEY. An id already taken
    // makes the step fail and rolls back the whole batch.
    if (row.id) {
      sqlite3_bind_int64(raw, 1, *row.id);
    } else {
      sqlite3_bind_null(raw, 1);
    }
    sqlite3_bind_double(raw, 2, row.at);
    sqlite3_bind_text(raw, 3, row.text.data(), static_cast<int>(row.text.size()), SQLITE_TRANSIENT);
    if (row.app) {
      sqlite3_bind_text(raw, 4, row.app->data(), static_cast<int>(row.app->size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(raw, 4);
    }
    if (sqlite3_step(raw) != SQLITE_DONE) {
      // The message is captured before ROLLBACK, which could replace the connection's last error.
      std::string error = error_of(db, "insert");
      (void)exec(db, "ROLLBACK");
      return brinn::fail(std::move(error));
    }
    // Reset is needed before rebinding for the next row. Every column is bound again each time, so
    // stale bindings never carry over.
    sqlite3_reset(raw);
    // The rowid of the row just inserted, whether given or chosen.
    ids.push_back(sqlite3_last_insert_rowid(db));
  }
  if (auto committed = exec(db, "COMMIT"); !committed)
    return brinn::fail(committed.error());
  return ids;
}

brinn::Result<std::vector<std::int64_t>> write_history(const std::string& path,
                                                       const std::vector<Dictation>& rows) {
  auto db = open_engine_db(path);
  if (!db)
    return brinn::fail(db.error());
  // The handle closes when this returns, after the commit.
  return insert_dictations(db->get(), rows);
}

std::string_view pragma_batch() {
  return kPragmaBatch;
}

std::string_view schema_batch() {
  return kSchemaBatch;
}

std::string entries_by_ids_sql(std::size_t count, std::string_view suffix) {
  return select_by_ids_sql(count, suffix);
}

// The handle stays owned by the reader.
sqlite3* connection_of(const HistoryReader& reader) {
  return connection(reader).handle.get();
}

}  // namespace wenu::testing
