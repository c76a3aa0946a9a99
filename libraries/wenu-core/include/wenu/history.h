// The read side of the dictation history database that the engine fills:
// newest entries, word search, lookup by id, and erasing everything.
#pragma once

#include <brinn/result.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wenu {

struct DbConn;  // an open connection, inside the library

// One dictation as read.
struct HistoryEntry {
  std::int64_t id = 0;
  std::string text;  // UTF-8, each ill-formed subpart replaced by one U+FFFD
  double at = 0;     // seconds since the Unix epoch
  std::optional<std::string> app;

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// A read-only view of the database with a connection and a lock of its own.
// History::reader() makes one.
class HistoryReader {
 public:
  HistoryReader(HistoryReader&&) noexcept;
  HistoryReader& operator=(HistoryReader&&) noexcept;
  ~HistoryReader();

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

 private:
  friend class History;
  friend struct HistoryInspection;
  struct Inner;

  explicit HistoryReader(DbConn conn);

  // Both searches; no limit when `limit` is none.
  std::vector<std::int64_t> search_ids(std::string_view query, std::optional<std::int64_t> limit);

  std::unique_ptr<Inner> inner_;
};

// The handle of one database file. Making it touches nothing; the read-write
// connection opens on the first operation that finds the file.
class History {
 public:
  explicit History(std::filesystem::path path);
  History(const History&) = delete;
  History& operator=(const History&) = delete;
  ~History();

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

 private:
  friend struct HistoryInspection;

  // Takes nothing when the file is missing; otherwise opens conn_ if needed.
  brinn::Result<void> ensure_open();

  std::filesystem::path path_;
  std::mutex lock_;
  std::unique_ptr<DbConn> conn_;
};

}  // namespace wenu
