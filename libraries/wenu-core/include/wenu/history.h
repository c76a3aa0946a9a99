// The read side of the dictation history database that the engine fills:
// newest entries, word search, lookup by id, and erasing everything.
#pragma once

#include <brinn/result.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wenu {

// ---- Connections -------------------------------------------------------------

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

// Run on every read-write connection the store opens.
inline constexpr std::string_view kPragmaBatch =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON; "
    "PRAGMA checkpoint_fullfsync=ON; PRAGMA journal_size_limit=32768;";
inline constexpr std::string_view kSchemaBatch =
    "CREATE TABLE IF NOT EXISTS dictations(id INTEGER PRIMARY KEY, at REAL NOT NULL, text TEXT "
    "NOT NULL, app TEXT, bundle TEXT);\n"
    "        CREATE VIRTUAL TABLE IF NOT EXISTS dictations_fts USING fts5(text, app, "
    "content='dictations', content_rowid='id',\n"
    "            tokenize='unicode61 remove_diacritics 2');\n"
    "        CREATE TRIGGER IF NOT EXISTS dictations_indexed AFTER INSERT ON dictations BEGIN\n"
    "            INSERT INTO dictations_fts(rowid, text, app) VALUES (new.id, new.text, "
    "new.app);\n"
    "        END;";

// A failure reported by SQLite. `db` is the connection to ask for the message
// (null when SQLite could not allocate one); `open_path` is set for a failed open.
struct DbFailure {
  int code = 0;
  sqlite3* db = nullptr;
  const std::filesystem::path* open_path = nullptr;
};
std::string db_error_text(const DbFailure& failure);

// The system's description of `error_number`, then " (os error N)".
std::string io_error_text(int error_number);

// The connection's current error message, "unknown error" when it has none.
std::string last_error_text(sqlite3* db);

// The prepared statement for `sql`, owned by the cache of `conn`.
brinn::Result<sqlite3_stmt*> cached_statement(DbConn& conn, std::string_view sql);

// ---- Rows --------------------------------------------------------------------

// The current row of a statement; its views live until the statement steps again.
struct EntryRow {
  std::int64_t id = 0;
  std::string_view text;  // cut before its first NUL; empty when NULL
  double at = 0;
  std::optional<std::string_view> app;  // cut before its first NUL; none when NULL
};

// One dictation as read.
struct HistoryEntry {
  std::int64_t id = 0;
  std::string text;  // UTF-8, each ill-formed subpart replaced by one U+FFFD
  double at = 0;     // seconds since the Unix epoch
  std::optional<std::string> app;

  static HistoryEntry from_row(const EntryRow& row);
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// One statement parameter: a byte string bound as text, or a 64-bit integer.
struct SqlParam {
  struct Text {
    std::string bytes;
  };
  struct Int {
    std::int64_t value = 0;
  };
  std::variant<Text, Int> value;

  static SqlParam text(std::string bytes) { return SqlParam{Text{std::move(bytes)}}; }
  static SqlParam integer(std::int64_t v) { return SqlParam{Int{v}}; }
};

// Reads columns id, text, at, app of a statement positioned on a row.
EntryRow read_row(sqlite3_stmt* statement);

using RowHandler = std::function<void(const EntryRow&)>;

// Runs `sql` with `params` bound from position 1 and hands every row to `on_row`.
// The caller holds the lock that guards `conn`.
brinn::Result<void> query_entries(DbConn& conn, std::string_view sql,
                                  const std::vector<SqlParam>& params, const RowHandler& on_row);

// Runs `sql` and collects column 0 of every row as a 64-bit integer.
brinn::Result<std::vector<std::int64_t>> query_ids(DbConn& conn, std::string_view sql,
                                                   const std::vector<SqlParam>& params);

// The row handler that appends HistoryEntry::from_row(row) to `out`.
void push_entry(std::vector<HistoryEntry>& out, const EntryRow& row);

// "SELECT id, text, at, app FROM dictations WHERE id IN (?,...,?)" + suffix.
std::string select_by_ids_sql(std::size_t count, std::string_view suffix);

// `text` with every occurrence of `needle` that find_graphemes reports replaced.
std::string replace_graphemes(std::string_view text, std::string_view needle,
                              std::string_view replacement);

// ---- Handles -----------------------------------------------------------------

// A read-only view of the database with a connection and a lock of its own.
class HistoryReader {
 public:
  explicit HistoryReader(DbConn conn);

  // Ids of the dictations holding every word of `query`, highest first.
  // Never fails: every error gives the empty list.
  std::vector<std::int64_t> search(std::string_view query);

  // The first `limit` ids of search(query), the limit applied by the statement, so
  // that SQLite stops at the limit-th match. A limit of 0 gives the empty list.
  std::vector<std::int64_t> search(std::string_view query, std::size_t limit);

  // The entries of `ids` that exist, in the order of `ids`. Never fails.
  std::vector<HistoryEntry> entries(std::span<const std::int64_t> ids);

  // The rows of `ids`, keyed by id.
  brinn::Result<std::unordered_map<std::int64_t, HistoryEntry>> entries_by_map(
      std::span<const std::int64_t> ids);

  // The reader's connection, for inspection; not to be used while another thread
  // uses the reader.
  const DbConn& connection() const { return inner_->conn; }

 private:
  // Both searches; no limit when `limit` is none.
  std::vector<std::int64_t> search_ids(std::string_view query, std::optional<std::int64_t> limit);

  struct Inner {
    explicit Inner(DbConn c) : conn(std::move(c)) {}
    std::mutex lock;
    DbConn conn;
  };
  std::unique_ptr<Inner> inner_;
};

// The handle of one database file. Making it touches nothing; the read-write
// connection opens on the first operation that finds the file.
class History {
 public:
  explicit History(std::filesystem::path path) : path_(std::move(path)) {}
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // At most `limit` entries with the largest ids, newest first. A missing file
  // gives the empty list.
  brinn::Result<std::vector<HistoryEntry>> recent(std::size_t limit);

  // A read-only reader over the file; none when the file is missing.
  brinn::Result<std::optional<HistoryReader>> reader();

  // Drops and recreates the schema in one transaction, then compacts the file and
  // its log. A failure leaves the database as it was; a failed compaction is
  // ignored. A missing file is success, and nothing is created.
  brinn::Result<void> erase_all();

  // The open read-write connection, if any, for inspection; not to be used while
  // another thread uses the handle.
  const DbConn* connection() const { return conn_ ? &*conn_ : nullptr; }

 private:
  // Called with the lock held and only while conn_ is empty.
  brinn::Result<DbConn> open_connection();
  // Takes nothing when the file is missing; otherwise opens conn_ if needed.
  brinn::Result<void> ensure_open();

  std::filesystem::path path_;
  std::mutex lock_;
  std::optional<DbConn> conn_;
};

}  // namespace wenu
