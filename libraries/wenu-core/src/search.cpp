/*
 * Finds the dictations that contain every word of a query and returns their ids, highest first.
 * The query is split into words with double-quote clusters removed. If any word holds a code point
 * from the listed unspaced ranges, a LIKE scan of text and app is used; otherwise an FTS5 prefix
 * match runs on the index. Both paths build SQL and parameters and run through query_ids under the
 * reader's lock. A failed query gives an empty list, just as no match does.
 */
#include <unicode/utf8.h>
#include <wenu/chars.h>
#include <wenu/history.h>

#include <limits>
#include <optional>
#include <string>

#include "graphemes.h"
#include "reader_state.h"
#include "rows.h"
#include "utf8.h"

namespace wenu {
namespace {

// The FTS rowid is the dictations id, through content_rowid='id'.
constexpr const char* kFtsSql =
    "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ? ORDER BY rowid DESC";

// Scripts written without spaces between words, which the FTS tokenizer cannot split.
bool is_unspaced_script(UChar32 c) {
  return (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool needs_substring_scan(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto length = static_cast<std::int64_t>(word.size());
    // U8_NEXT sets c negative for an ill-formed sequence, which is skipped. A single qualifying
    // code point in any word is enough.
    for (std::int64_t i = 0; i < length;) {
      UChar32 c = 0;
      U8_NEXT(s, i, length, c);
      if (c >= 0 && is_unspaced_script(c))
        return true;
    }
  }
  return false;
}

// The limit clause and its parameter, when there is a limit.
void add_limit(std::string& sql, std::vector<SqlParam>& params, std::optional<std::int64_t> limit) {
  if (!limit)
    return;
  // The limit is bound as a parameter, not spliced into the SQL text.
  sql += " LIMIT ?";
  params.push_back(SqlParam::integer(*limit));
}

// Every word as a quoted prefix phrase; adjacent phrases combine with AND. A quote
// left in a word is doubled, so nothing typed can close its phrase.
brinn::Result<std::vector<std::int64_t>> search_index(DbConn& conn,
                                                      const std::vector<std::string>& words,
                                                      std::optional<std::int64_t> limit) {
  // Example: the words {ab, x"} become `"ab"* "x"""*`. A quote followed by a combining mark is not
  // a whole cluster, so it survives the stripping in search_ids and is doubled here.
  std::string expression;
  for (const std::string& word : words) {
    if (!expression.empty())
      expression += ' ';
    expression += '"';
    for (const char c : word) {
      if (c == '"')
        expression += '"';
      expression += c;
    }
    expression += "\"*";
  }
  std::string sql = kFtsSql;
  // The bound expression is truncated at its first NUL, so any words after a NUL are dropped.
  std::vector<SqlParam> params = {SqlParam::text(std::string(detail::cut_at_nul(expression)))};
  add_limit(sql, params, limit);
  return query_ids(conn, sql, params);
}

// Every word as a literal substring of text or app.
brinn::Result<std::vector<std::int64_t>> search_substrings(DbConn& conn,
                                                           const std::vector<std::string>& words,
                                                           std::optional<std::int64_t> limit) {
  std::string sql = "SELECT id FROM dictations WHERE ";
  std::vector<SqlParam> params;
  // Two params per word, plus one for a possible limit.
  params.reserve(words.size() * 2 + 1);
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0)
      sql += " AND ";
    sql += "(text LIKE ? ESCAPE '\\' OR app LIKE ? ESCAPE '\\')";
    // The backslash is escaped first, so the backslashes added for % and _ are not doubled again.
    // Example: 50%_ becomes 50\%\_, and the pattern is %50\%\_%.
    std::string escaped = replace_graphemes(words[k], "\\", "\\\\");
    escaped = replace_graphemes(escaped, "%", "\\%");
    escaped = replace_graphemes(escaped, "_", "\\_");
    const std::string pattern(detail::cut_at_nul("%" + escaped + "%"));
    params.push_back(SqlParam::text(pattern));
    params.push_back(SqlParam::text(pattern));
  }
  // The same newest-first order as the index path.
  sql += " ORDER BY id DESC";
  add_limit(sql, params, limit);
  return query_ids(conn, sql, params);
}

}  // namespace

std::vector<std::int64_t> HistoryReader::search(std::string_view query) {
  return search_ids(query, std::nullopt);
}

std::vector<std::int64_t> HistoryReader::search(std::string_view query, std::size_t limit) {
  // A zero limit returns at once, without taking the lock or querying.
  if (limit == 0)
    return {};
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  // size_t can exceed the int64 range, so the limit is clamped. For example, SIZE_MAX becomes
  // INT64_MAX.
  return search_ids(query, static_cast<std::int64_t>(limit < kMax ? limit : kMax));
}

std::vector<std::int64_t> HistoryReader::search_ids(std::string_view query,
                                                    std::optional<std::int64_t> limit) {
  // A reader with no state yields nothing.
  if (!inner_)
    return {};
  std::vector<std::string> words;
  for (std::string_view word : split_words(query)) {
    // Only whole quote clusters are removed. A word that held nothing but quotes becomes empty and
    // is dropped.
    std::string bare = replace_graphemes(word, "\"", "");
    if (!bare.empty())
      words.push_back(std::move(bare));
  }
  // An empty or blank query matches nothing rather than everything.
  if (words.empty())
    return {};

  // The lock is held for the whole query, because the connection and its statement cache are
  // shared.
  std::lock_guard held(inner_->lock);
  auto ids = needs_substring_scan(words) ? search_substrings(inner_->conn, words, limit)
                                         : search_index(inner_->conn, words, limit);
  if (!ids)
    return {};
  return std::move(*ids);
}

}  // namespace wenu
