// Running several statements in one text, as the store's fixed batches need.
#pragma once

#include <brinn/result.h>

struct sqlite3;

namespace wenu::detail {

// Executes the statements of `sql` in order, each to completion, ignoring rows;
// the first failure stops the batch and is its failure.
brinn::Result<void> run_batch(sqlite3* db, const char* sql);

}  // namespace wenu::detail
