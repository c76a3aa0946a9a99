// The history store's searches as bare SQL, and the history command's answer built
// from them: what the history references run instead of the store and the command.
#pragma once

#include "bare_sqlite.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wenu_bench {

// One search as the command has the store run it: its statement, the texts bound to
// its placeholders in order, then the command's limit of 100.
struct BareSearch {
  std::string sql;
  std::vector<std::string> texts;
  bool gives_rows = false;  // the statement gives the rows themselves (the newest entries)
};

// The empty query: the newest entries.
BareSearch newest_entries();
// Words without unspaced scripts: each a quoted prefix phrase of the full-text index.
BareSearch index_search(const std::vector<std::string>& words);
// One word of an unspaced script: a substring of the text or the app.
BareSearch substring_search(const std::string& word);

// The ids the search finds, from its statement in `statements`.
std::vector<std::int64_t> bare_ids(Statements& statements, const BareSearch& search);
// Steps the store's statement for the rows of `ids` (highest first), giving each row.
void bare_entries(Statements& statements, const std::vector<std::int64_t>& ids,
                  const std::function<void(sqlite3_stmt*)>& row);

// The history command's JSON answer for the search, at the time `now` (seconds since
// the epoch): the rows' id, text, app and age.
std::string bare_answer(Statements& statements, const BareSearch& search, double now);

}  // namespace wenu_bench
