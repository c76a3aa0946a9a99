// Running a cached statement with its parameters and reading its rows.
#pragma once

#include <brinn/result.h>
#include <wenu/history.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "connection.h"

namespace wenu {

// The current row of a statement; its views live until the statement steps again.
struct EntryRow {
  std::int64_t id = 0;
  std::string_view text;  // cut before its first NUL; empty when NULL
  double at = 0;
  std::optional<std::string_view> app;  // cut before its first NUL; none when NULL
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

// The entry of a row, its text and app decoded lossily.
HistoryEntry entry_from_row(const EntryRow& row);

// Called with the statement positioned on each row in turn.
using StepHandler = std::function<void(sqlite3_stmt*)>;

// Runs `sql` with `params` bound from position 1 and hands the statement to
// `on_step` at every row. The caller holds the lock that guards `conn`.
brinn::Result<void> query_steps(DbConn& conn, std::string_view sql,
                                const std::vector<SqlParam>& params, const StepHandler& on_step);

using RowHandler = std::function<void(const EntryRow&)>;

// query_steps handing read_row of every row to `on_row`.
brinn::Result<void> query_entries(DbConn& conn, std::string_view sql,
                                  const std::vector<SqlParam>& params, const RowHandler& on_row);

// query_steps collecting column 0 of every row as a 64-bit integer.
brinn::Result<std::vector<std::int64_t>> query_ids(DbConn& conn, std::string_view sql,
                                                   const std::vector<SqlParam>& params);

// The row handler that appends entry_from_row(row) to `out`.
void push_entry(std::vector<HistoryEntry>& out, const EntryRow& row);

// "SELECT id, text, at, app FROM dictations WHERE id IN (?,...,?)" + suffix.
std::string select_by_ids_sql(std::size_t count, std::string_view suffix);

}  // namespace wenu
