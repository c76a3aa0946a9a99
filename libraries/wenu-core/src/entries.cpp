/*
 * Reads dictation rows by id for HistoryReader. When the ids strictly increase or strictly
 * decrease, one IN query with a matching ORDER BY returns the rows already in the caller's order.
 * Otherwise entries_by_map collects the rows into a map keyed by id, and entries lays them out in
 * the order of ids, skipping ids with no row. Both paths bind each id as an integer parameter and
 * hold the reader's lock for the query.
 */
#include <wenu/history.h>

#include "reader_state.h"
#include "rows.h"

namespace wenu {
namespace {

enum class Order { Decreasing, Increasing, Other };

// Equal neighbours fail both tests. Examples: {5,3,1} is Decreasing, {1,3,5} is Increasing, {3,3}
// is Other; a single id is Increasing because Decreasing needs two or more.
Order order_of(std::span<const std::int64_t> ids) {
  bool decreasing = true;
  bool increasing = true;
  for (std::size_t k = 1; k < ids.size(); ++k) {
    decreasing = decreasing && ids[k - 1] > ids[k];
    increasing = increasing && ids[k - 1] < ids[k];
  }
  if (ids.size() > 1 && decreasing)
    return Order::Decreasing;
  if (increasing)
    return Order::Increasing;
  return Order::Other;
}

std::vector<SqlParam> id_params(std::span<const std::int64_t> ids) {
  std::vector<SqlParam> params;
  params.reserve(ids.size());
  for (std::int64_t id : ids)
    params.push_back(SqlParam::integer(id));
  return params;
}

}  // namespace

HistoryReader::HistoryReader(DbConn conn) : inner_(std::make_unique<Inner>(std::move(conn))) {}
HistoryReader::HistoryReader(HistoryReader&&) noexcept = default;
HistoryReader& HistoryReader::operator=(HistoryReader&&) noexcept = default;
HistoryReader::~HistoryReader() = default;

// One ? per id, comma-separated: a count of 3 gives "IN (?,?,?)" followed by the suffix.
std::string select_by_ids_sql(std::size_t count, std::string_view suffix) {
  std::string sql = "SELECT id, text, at, app FROM dictations WHERE id IN (";
  sql.reserve(sql.size() + 2 * count + 1 + suffix.size());
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0)
      sql += ',';
    sql += '?';
  }
  sql += ')';
  sql += suffix;
  return sql;
}

std::vector<HistoryEntry> HistoryReader::entries(std::span<const std::int64_t> ids) {
  // Empty ids, or a reader whose inner state was moved away, give the empty list.
  if (ids.empty() || !inner_)
    return {};
  const Order order = order_of(ids);
  if (order != Order::Other) {
    // front above back means the ids are decreasing, so the rows come newest id first; a single id
    // takes the ascending order.
    const std::string_view suffix = ids.front() > ids.back() ? " ORDER BY id DESC" : " ORDER BY id";
    std::vector<HistoryEntry> found;
    std::lock_guard held(inner_->lock);
    auto done = query_entries(inner_->conn, select_by_ids_sql(ids.size(), suffix), id_params(ids),
                              [&found](const EntryRow& row) { push_entry(found, row); });
    // A failed query gives the empty list, never the rows read before the failure.
    if (!done)
      return {};
    return found;
  }

  // Unordered or repeated ids go through the map; the loop over ids repeats an entry as often as
  // it is listed, so {7,2,7} gives entry 7, entry 2, entry 7.
  auto by_id = entries_by_map(ids);
  std::vector<HistoryEntry> laid_out;
  if (!by_id)
    return laid_out;
  laid_out.reserve(ids.size());
  for (std::int64_t id : ids) {
    if (auto hit = by_id->find(id); hit != by_id->end())
      laid_out.push_back(hit->second);
  }
  return laid_out;
}

brinn::Result<std::unordered_map<std::int64_t, HistoryEntry>> HistoryReader::entries_by_map(
    std::span<const std::int64_t> ids) {
  std::unordered_map<std::int64_t, HistoryEntry> by_id;
  // A reader whose inner state was moved away reports "no connection" instead of querying.
  if (!inner_)
    return brinn::fail("no connection");
  by_id.reserve(ids.size());
  std::lock_guard held(inner_->lock);
  auto done = query_entries(inner_->conn, select_by_ids_sql(ids.size(), ""), id_params(ids),
                            [&by_id](const EntryRow& row) {
                              HistoryEntry entry = entry_from_row(row);
                              const std::int64_t id = entry.id;
                              // insert_or_assign lets a second row with the same id replace the
                              // first instead of being dropped.
                              by_id.insert_or_assign(id, std::move(entry));
                            });
  if (!done)
    return brinn::fail(done.error());
  return by_id;
}

}  // namespace wenu
