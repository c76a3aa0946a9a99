// One run of a cached statement: binding its parameters, and leaving it reset
// with its bindings cleared however the run ends.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "rows.h"

namespace wenu::detail {

class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  // Binds `params` to positions 1, 2, ...; false at the first call that fails.
  bool bind(const std::vector<SqlParam>& params);

 private:
  sqlite3_stmt* statement_;
};

}  // namespace wenu::detail
