/*
 * Runs SQL through a per-connection cache of prepared statements and reads the rows it returns.
 * query_steps gets a statement from cached_statement and binds the parameters through a
 * StatementUse, whose destructor resets the statement on every exit. It then steps the statement
 * and passes it to a callback at each row; query_entries and query_ids are such callbacks.
 * read_row gives views into the statement's memory, so entry_from_row has to copy them out before
 * the next step.
 */
#include "rows.h"

#include <brinn/utf8.h>
#include <sqlite3.h>

#include <climits>
#include <cstring>

#include "statement_use.h"
#include "utf8.h"

namespace wenu {
namespace detail {
namespace {

// The bytes of a column read as a blob, cut before the first NUL; none for NULL.
std::optional<std::string_view> column_bytes(sqlite3_stmt* statement, int column) {
  // Reading the column as a blob gives its raw bytes with no text conversion. A null pointer comes
  // back both for NULL and for an empty value, and the type check below tells the two apart.
  const void* data = sqlite3_column_blob(statement, column);
  if (data) {
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return cut_at_nul(std::string_view(static_cast<const char*>(data), size));
  }
  if (sqlite3_column_type(statement, column) == SQLITE_NULL)
    return std::nullopt;
  // Not NULL but with no data: an empty value gives an empty view rather than none, so `app` stays
  // present but empty.
  return std::string_view();
}

}  // namespace

bool StatementUse::bind(const std::vector<SqlParam>& params) {
  // SQLite numbers parameters from 1, so the first param binds to position 1.
  int position = 1;
  for (const SqlParam& param : params) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<SqlParam::Text>(&param.value)) {
      // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. Any param that is not Text
      // is Int, since the variant holds only these two.
      rc = sqlite3_bind_text64(statement_, position, text->bytes.data(), text->bytes.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_int64(statement_, position, std::get<SqlParam::Int>(param.value).value);
    }
    // The remaining params stay unbound; the caller reads the reason from the connection's last
    // error.
    if (rc != SQLITE_OK)
      return false;
    ++position;
  }
  return true;
}

}  // namespace detail

// Statements are keyed by their exact SQL text, so callers that build the same string share one
// prepared statement. The returned pointer belongs to `conn.statements`.
brinn::Result<sqlite3_stmt*> cached_statement(DbConn& conn, std::string_view sql) {
  std::string key(sql);
  auto found = conn.statements.find(key);
  if (found != conn.statements.end())
    return found->second.get();
  // When the cache is full it is emptied all at once rather than trimmed by one entry. Pointers
  // handed out earlier then refer to statements the cache no longer holds.
  if (conn.statements.size() >= kStatementCacheSize)
    conn.statements.clear();

  sqlite3* db = conn.handle.get();
  // sqlite3_prepare_v3 takes an int length, so longer SQL is refused before the cast could
  // overflow.
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    return brinn::fail("string or blob too big");
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  // The raw pointer is wrapped before rc is checked, so it is owned on every path.
  Statement statement(raw);
  if (rc != SQLITE_OK || !raw)
    return brinn::fail(last_error_text(db));
  // The pointer is taken before `statement` is moved into the map.
  sqlite3_stmt* kept = statement.get();
  conn.statements.emplace(std::move(key), std::move(statement));
  return kept;
}

// The column order 0 to 3 must match the "SELECT id, text, at, app" that the callers build.
EntryRow read_row(sqlite3_stmt* statement) {
  EntryRow row;
  row.id = sqlite3_column_int64(statement, 0);
  row.text = detail::column_bytes(statement, 1).value_or(std::string_view());
  row.at = sqlite3_column_double(statement, 2);
  row.app = detail::column_bytes(statement, 3);
  return row;
}

HistoryEntry entry_from_row(const EntryRow& row) {
  HistoryEntry entry;
  entry.id = row.id;
  entry.text = brinn::decode_utf8_lossy(row.text);
  entry.at = row.at;
  if (row.app)
    entry.app = brinn::decode_utf8_lossy(*row.app);
  return entry;
}

void push_entry(std::vector<HistoryEntry>& out, const EntryRow& row) {
  out.push_back(entry_from_row(row));
}

brinn::Result<void> query_steps(DbConn& conn, std::string_view sql,
                                const std::vector<SqlParam>& params, const StepHandler& on_step) {
  auto statement = cached_statement(conn, sql);
  if (!statement)
    return brinn::fail(statement.error());
  sqlite3_stmt* s = *statement;
  detail::StatementUse use(s);
  if (!use.bind(params))
    return brinn::fail(last_error_text(conn.handle.get()));
  // Rows delivered before an error have already reached on_step. The StatementUse resets the
  // statement when this returns, either way.
  int rc = sqlite3_step(s);
  for (; rc == SQLITE_ROW; rc = sqlite3_step(s))
    on_step(s);
  if (rc != SQLITE_DONE)
    return brinn::fail(last_error_text(conn.handle.get()));
  return {};
}

brinn::Result<void> query_entries(DbConn& conn, std::string_view sql,
                                  const std::vector<SqlParam>& params, const RowHandler& on_row) {
  // The row's views are valid only inside on_row, since the next step replaces them.
  return query_steps(conn, sql, params, [&on_row](sqlite3_stmt* s) { on_row(read_row(s)); });
}

brinn::Result<std::vector<std::int64_t>> query_ids(DbConn& conn, std::string_view sql,
                                                   const std::vector<SqlParam>& params) {
  std::vector<std::int64_t> ids;
  // Column 0 of the SQL must hold the id.
  auto done = query_steps(conn, sql, params,
                          [&ids](sqlite3_stmt* s) { ids.push_back(sqlite3_column_int64(s, 0)); });
  if (!done)
    return brinn::fail(done.error());
  return ids;
}

}  // namespace wenu
