// The engine holds a write transaction in another process while the store works.
#include <gtest/gtest.h>
#include <wenu/history.h>

#include <thread>

#include "test_support.h"

namespace {

using wenu::History;
using wenu_test::Child;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;

TEST(Locking, ReadsGoOnAndWritesFailAfterTheBusyTimeout) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    engine.insert_all({{"first note", "Mail"}, {"second note", "Editor"}});
  }
  Child writer({HOLD_WRITE_LOCK, path.string()});
  ASSERT_EQ(writer.read_line(), "held");

  History history(path);
  auto recent = history.recent(100);
  ASSERT_TRUE(recent.ok()) << recent.error();
  ASSERT_EQ(recent->size(), 2u);  // the uncommitted row is not seen
  EXPECT_EQ(recent->front().text, "second note");

  auto reader = history.reader();
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_TRUE(reader->has_value());
  EXPECT_EQ((*reader)->search("note"), (std::vector<std::int64_t>{2, 1}));
  const std::vector<std::int64_t> ids = {1};
  ASSERT_EQ((*reader)->entries(ids).size(), 1u);

  auto erased = history.erase_all();
  ASSERT_FALSE(erased.ok());
  EXPECT_EQ(erased.error(), "database is locked");
  EXPECT_EQ(history.recent(100)->size(), 2u);  // nothing was dropped

  writer.close_input();
  EXPECT_EQ(writer.wait(), 0);

  // The failed erase left nothing behind in the lock or the connection.
  auto again = history.erase_all();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(history.recent(100)->empty());
  EXPECT_TRUE((*reader)->search("note").empty());
}

// Connections run without SQLite's own mutex: the handle's and the reader's locks
// alone keep threads that share them apart.
TEST(Locking, ThreadsShareOneHistoryAndOneReader) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    std::vector<Dictation> rows;
    for (int k = 0; k < 300; ++k)
      rows.push_back({"shared row " + std::to_string(k), "App"});
    engine.insert_all(rows);
  }
  History history(path);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  wenu::HistoryReader& shared = **reader;

  std::vector<int> failures(6, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        bool ok = true;
        if (t % 3 == 0) {
          auto recent = history.recent(static_cast<std::size_t>(10 + round));
          ok = recent.ok() && recent->size() == static_cast<std::size_t>(10 + round) &&
               recent->front().id == 300;
        } else if (t % 3 == 1) {
          // Rows whose number starts with the digit: 1 for 0, 111 for 1 and for 2.
          const int digit = round % 3;
          ok = shared.search("shared " + std::to_string(digit)).size() == (digit ? 111u : 1u);
        } else {
          const std::vector<std::int64_t> ids = {300 - round, 200, 3};
          ok = shared.entries(ids).size() == 3;
        }
        if (!ok)
          ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
}

}  // namespace
