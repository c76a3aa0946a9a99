/*
 * Builds plain SQLite searches over the dictations table and its full-text index and runs them
 * directly, turning the rows into a JSON array of id, text, app and age. A BareSearch either
 * returns whole rows itself (gives_rows) or returns only ids, which bare_entries then fetches in
 * one query by id. Every search statement takes its texts first and the row limit of 100 as its
 * last parameter, and bare_answer picks between the two paths.
 */
#include "bare_history.h"

#include <wenu/history_testing.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace wenu_bench {
namespace {

constexpr int kLimit = 100;

// The age is floored to whole seconds, and a time in the future counts as 0. For example, 59 s
// gives "now", 7200 s gives "2h" and 90000 s gives "1d".
std::string age_text(double at, double now) {
  const double age = std::max(0.0, std::floor(now - at));
  if (age < 60)
    return "now";
  if (age < 3600)
    return std::to_string(std::int64_t(age / 60)) + "m";
  if (age < 86400)
    return std::to_string(std::int64_t(age / 3600)) + "h";
  return std::to_string(std::int64_t(age / 86400)) + "d";
}

// Binds the search's texts and the limit.
sqlite3_stmt* bound(Statements& statements, const BareSearch& search) {
  // The texts take positions 1 to n and the limit takes n+1. SQLITE_STATIC means the search's
  // strings must stay alive until stepping ends.
  sqlite3_stmt* s = statements.get(search.sql);
  int at = 1;
  for (const std::string& text : search.texts)
    sqlite3_bind_text(s, at++, text.data(), int(text.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, at, kLimit);
  return s;
}

}  // namespace

BareSearch newest_entries() {
  return {"SELECT id, text, at, app FROM dictations ORDER BY id DESC LIMIT ?", {}, true};
}

// Each word is quoted and followed by * so that it matches as a prefix, and all words go into one
// bound text. For example, {"hel","wor"} gives "hel"* "wor"*.
BareSearch index_search(const std::vector<std::string>& words) {
  std::string expression;
  for (const std::string& w : words)
    expression += (expression.empty() ? "\"" : " \"") + w + "\"*";
  return {
      "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC LIMIT ?",
      {expression}};
}

BareSearch substring_search(const std::string& word) {
  const std::string pattern = "%" + word + "%";
  // The same pattern is bound twice, once for text and once for app.
  return {
      "SELECT id FROM dictations WHERE (text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\') "
      "ORDER BY id DESC LIMIT ?",
      {pattern, pattern}};
}

std::vector<std::int64_t> bare_ids(Statements& statements, const BareSearch& search) {
  sqlite3_stmt* s = bound(statements, search);
  std::vector<std::int64_t> ids;
  while (sqlite3_step(s) == SQLITE_ROW)
    ids.push_back(sqlite3_column_int64(s, 0));
  return ids;
}

void bare_entries(Statements& statements, const std::vector<std::int64_t>& ids,
                  const std::function<void(sqlite3_stmt*)>& row) {
  if (ids.empty())
    return;
  // The statement is looked up by SQL built for ids.size() placeholders. The ids are bound at
  // positions 1 to n in the order given.
  sqlite3_stmt* s =
      statements.get(wenu::testing::entries_by_ids_sql(ids.size(), " ORDER BY id DESC"));
  for (std::size_t k = 0; k < ids.size(); ++k)
    sqlite3_bind_int64(s, int(k + 1), ids[k]);
  while (sqlite3_step(s) == SQLITE_ROW)
    row(s);
}

std::string bare_answer(Statements& statements, const BareSearch& search, double now) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  const auto add = [&](sqlite3_stmt* s) {
    const unsigned char* app = sqlite3_column_text(s, 3);
    out.push_back({{"id", sqlite3_column_int64(s, 0)},
                   {"text", reinterpret_cast<const char*>(sqlite3_column_text(s, 1))},
                   {"app", app ? nlohmann::ordered_json(reinterpret_cast<const char*>(app))
                               : nlohmann::ordered_json(nullptr)},
                   {"when", age_text(sqlite3_column_double(s, 2), now)}});
  };
  // Row-giving searches are formatted straight from their own columns. The others take two
  // queries: first the ids, then the entries for those ids.
  if (search.gives_rows) {
    sqlite3_stmt* s = bound(statements, search);
    while (sqlite3_step(s) == SQLITE_ROW)
      add(s);
  } else {
    bare_entries(statements, bare_ids(statements, search), add);
  }
  return out.dump();
}

}  // namespace wenu_bench
