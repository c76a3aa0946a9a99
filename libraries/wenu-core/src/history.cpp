#include <brinn/os_error.h>
#include <sqlite3.h>
#include <wenu/history.h>

#include <cstdint>
#include <limits>

#include "batch.h"
#include "connection.h"
#include "files.h"
#include "reader_state.h"
#include "rows.h"
#include "schema.h"

namespace wenu {
namespace {

constexpr const char* kRecentSql =
    "SELECT id, text, at, app FROM dictations ORDER BY id DESC LIMIT ?";
constexpr const char* kDropBatch =
    "DROP TABLE IF EXISTS dictations_fts; DROP TABLE IF EXISTS dictations;";
constexpr const char* kCompactSteps[] = {"VACUUM;", "PRAGMA wal_checkpoint(TRUNCATE);"};

// The drops and the new schema in one write transaction: all of it or none.
brinn::Result<void> erase_in_transaction(sqlite3* db) {
  if (auto begun = detail::run_batch(db, "BEGIN IMMEDIATE;"); !begun)
    return begun;
  for (const char* batch : {kDropBatch, kSchemaBatch.data(), "COMMIT;"}) {
    if (auto done = detail::run_batch(db, batch); !done) {
      // SQLite may have rolled the transaction back itself (a full disk).
      if (!sqlite3_get_autocommit(db))
        (void)detail::run_batch(db, "ROLLBACK;");
      return done;
    }
  }
  return {};
}

// The read-write connection of `path`, made with its directories, file, pragmas
// and schema when missing.
brinn::Result<DbConn> open_read_write(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && !detail::has_metadata(parent)) {
    if (const int error = detail::make_private_dirs(parent); error != 0) {
      return brinn::fail(brinn::os_error_text(error));
    }
  }
  if (!detail::has_metadata(path))
    detail::create_private_file(path);

  auto db = open_database(path, false);
  if (!db)
    return brinn::fail(db.error());
  if (auto done = detail::run_batch(db->get(), kPragmaBatch.data()); !done) {
    return brinn::fail(done.error());
  }
  if (auto done = detail::run_batch(db->get(), kSchemaBatch.data()); !done) {
    return brinn::fail(done.error());
  }
  return DbConn(std::move(*db));
}

}  // namespace

History::History(std::filesystem::path path) : path_(std::move(path)) {}
History::~History() = default;

brinn::Result<void> History::ensure_open() {
  if (conn_)
    return {};
  auto opened = open_read_write(path_);
  if (!opened)
    return brinn::fail(opened.error());
  conn_ = std::make_unique<DbConn>(std::move(*opened));
  return {};
}

brinn::Result<std::vector<HistoryEntry>> History::recent(std::size_t limit) {
  if (!detail::has_metadata(path_))
    return std::vector<HistoryEntry>{};
  std::lock_guard held(lock_);
  if (auto open = ensure_open(); !open)
    return brinn::fail(open.error());

  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  const auto bound = static_cast<std::int64_t>(limit < kMax ? limit : kMax);
  std::vector<HistoryEntry> entries;
  auto done = query_entries(*conn_, kRecentSql, {SqlParam::integer(bound)},
                            [&entries](const EntryRow& row) { push_entry(entries, row); });
  if (!done)
    return brinn::fail(done.error());
  return entries;
}

brinn::Result<std::optional<HistoryReader>> History::reader() {
  if (!detail::has_metadata(path_))
    return std::optional<HistoryReader>();
  {
    // The read-write opening makes sure the file and its schema exist.
    std::lock_guard held(lock_);
    if (auto open = ensure_open(); !open)
      return brinn::fail(open.error());
  }
  auto db = open_database(path_, true);
  if (!db)
    return brinn::fail(db.error());
  return std::optional<HistoryReader>(HistoryReader(DbConn(std::move(*db))));
}

brinn::Result<void> History::erase_all() {
  if (!detail::has_metadata(path_))
    return {};
  std::lock_guard held(lock_);
  if (auto open = ensure_open(); !open)
    return open;

  // Cached statements go first, so nothing holds the tables being dropped.
  conn_->statements.clear();
  sqlite3* db = conn_->handle.get();
  if (auto erased = erase_in_transaction(db); !erased)
    return erased;
  // Reclaiming the space may fail on its own (a full disk, a reader): the rows are
  // gone all the same. The checkpoint runs even after a failed VACUUM.
  for (const char* step : kCompactSteps)
    (void)detail::run_batch(db, step);
  return {};
}

}  // namespace wenu
