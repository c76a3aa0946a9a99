// For tests and benchmarks: a history database written the way the engine writes it
// (the store's own pragmas and schema, then plain INSERTs that the schema's trigger
// indexes), and the store's own SQL and connection for bare references.
#pragma once

#include <brinn/result.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace wenu {
class HistoryReader;
}

namespace wenu::testing {

// One dictation as the engine records it; `text` and `app` are raw bytes.
struct Dictation {
  std::string text;
  std::optional<std::string> app = std::nullopt;
  double at = 1'700'000'000.0;                    // seconds since the epoch
  std::optional<std::int64_t> id = std::nullopt;  // none: the next id
};

struct CloseEngineDb {
  void operator()(sqlite3* db) const;
};
using EngineDb = std::unique_ptr<sqlite3, CloseEngineDb>;

// Opens `path` read-write, creating it (and its parent directories), with a busy
// timeout of 2000 ms, and runs the store's pragma and schema batches.
brinn::Result<EngineDb> open_engine_db(const std::string& path);

// Inserts the rows in order in one transaction; their ids in the same order.
brinn::Result<std::vector<std::int64_t>> insert_dictations(sqlite3* db,
                                                           const std::vector<Dictation>& rows);

// Both: the database at `path` holding these rows after any it held before.
brinn::Result<std::vector<std::int64_t>> write_history(const std::string& path,
                                                       const std::vector<Dictation>& rows);

// The batches the store runs on every read-write connection it opens.
std::string_view pragma_batch();
std::string_view schema_batch();

// The store's statement for the rows of `count` ids, followed by `suffix`.
std::string entries_by_ids_sql(std::size_t count, std::string_view suffix);

// The reader's own connection, for inspection only; not while another thread uses it.
sqlite3* connection_of(const HistoryReader& reader);

}  // namespace wenu::testing
