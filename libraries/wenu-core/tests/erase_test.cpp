// Erasing the whole history.
#include <gtest/gtest.h>
#include <wenu/history.h>

#include <fstream>

#include "../src/inspection.h"
#include "test_support.h"

namespace {

using wenu::History;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;

// The size of a database that the store made from an empty file, once closed.
std::uintmax_t fresh_database_size(const fs::path& dir) {
  // The store is handed an empty file, and the size measured after the handle closes is the
  // compact baseline that a full erase must return to.
  const fs::path path = dir / "fresh.sqlite";
  std::ofstream(path).close();
  {
    History history(path);
    // A read through the handle, so the store has worked on the file before the block closes it.
    EXPECT_TRUE(history.recent(1).ok());
  }
  return wenu_test::file_size(path);
}

std::vector<Dictation> many_dictations(int n) {
  std::vector<Dictation> all;
  for (int k = 0; k < n; ++k) {
    all.push_back({"dictation number " + std::to_string(k) + " " + std::string(300, 'w'),
                   "Editor " + std::to_string(k % 7)});
  }
  return all;
}

TEST(EraseAll, LeavesAnEmptyCompactDatabaseWithItsTrigger) {
  TempDir dir;
  const std::uintmax_t fresh = fresh_database_size(dir.path());
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    engine.insert_all(many_dictations(3000));
  }
  // 3000 rows of more than 300 bytes each make the file far larger than the baseline, so the size
  // check after the erase shows that space was given back.
  ASSERT_GT(wenu_test::file_size(path), 10 * fresh);

  History history(path);
  ASSERT_EQ(history.recent(100)->size(), 100u);
  // The 100-row read leaves a prepared statement in the cache, so the emptiness check after the
  // erase shows that the erase cleared it.
  ASSERT_FALSE(wenu::connection(history)->statements.empty());
  auto erased = history.erase_all();
  ASSERT_TRUE(erased.ok()) << erased.error();

  EXPECT_TRUE(wenu::connection(history)->statements.empty());
  EXPECT_EQ(wenu_test::file_size(dir / "History.sqlite-wal"), 0u);
  EXPECT_EQ(wenu_test::file_size(path), fresh);
  EXPECT_TRUE(history.recent(100)->empty());

  EngineDb engine(path);
  EXPECT_EQ(engine.count("SELECT count(*) FROM dictations_fts WHERE dictations_fts MATCH "
                         "'dictation'"),
            0);
  // An id of 1 shows that ids start over after the erase.
  EXPECT_EQ(engine.insert({"after erase", "Mail"}), 1);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  // The engine's row is found through the search, so whatever fills dictations_fts on insert still
  // works after the erase.
  EXPECT_EQ((*reader)->search("after"), std::vector<std::int64_t>{1});
}

TEST(EraseAll, AnIdleReaderDoesNotKeepTheLog) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    engine.insert_all(many_dictations(200));
  }
  History history(path);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  // The reader has already run a search, yet the log below is still cut to zero bytes: between
  // searches it holds nothing that keeps the log.
  ASSERT_EQ((*reader)->search("dictation").size(), 200u);
  ASSERT_TRUE(history.erase_all().ok());
  EXPECT_EQ(wenu_test::file_size(dir / "History.sqlite-wal"), 0u);
  // The reader opened before the erase sees the emptied store.
  EXPECT_TRUE((*reader)->search("dictation").empty());
  EXPECT_TRUE(history.erase_all().ok());  // again, on the open connection
}

}  // namespace
