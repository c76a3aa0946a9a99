// The engine holds a write transaction in another process while the store works.
#include <gtest/gtest.h>
#include <wenu/history.h>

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

}  // namespace
