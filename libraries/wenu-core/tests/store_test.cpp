// Opening, preparing and erasing the database file.
#include <brinn/os_error.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wenu/history.h>

#include <fstream>

#include "../src/connection.h"
#include "../src/files.h"
#include "../src/inspection.h"
#include "test_support.h"

namespace {

using wenu::History;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;

// One text row listing each schema object's type, name and SQL, sorted by name and joined with
// newlines (char(10)), so two snapshots of a schema can be compared as plain strings.
constexpr const char* kSchemaRows =
    "SELECT group_concat(type || ' ' || name || ' ' || ifnull(sql, ''), char(10)) FROM "
    "(SELECT * FROM sqlite_schema ORDER BY name)";

// Writes the bytes exactly as given; an empty string leaves a zero-length file.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file is read as an empty history: recent, reader and erase_all all succeed without
// creating anything on disk.
TEST(HistoryStore, MissingFileCreatesNothing) {
  TempDir dir;
  const fs::path path = dir / "data" / "wenu" / "History.sqlite";
  History history(path);

  auto recent = history.recent(100);
  ASSERT_TRUE(recent.ok()) << recent.error();
  EXPECT_TRUE(recent->empty());
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok()) << reader.error();
  EXPECT_FALSE(reader->has_value());
  EXPECT_TRUE(history.erase_all().ok());

  // Neither the parent folders nor a connection are created by any of the three calls.
  EXPECT_FALSE(fs::exists(dir / "data"));
  EXPECT_EQ(wenu::connection(history), nullptr);
}

TEST(HistoryStore, EmptyFileBecomesAWalDatabaseWithTheSchema) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  // A zero-length file opens as an empty database, and History prepares the schema and the WAL
  // journal in it.
  write_file(path, "");
  {
    History history(path);
    auto recent = history.recent(100);
    ASSERT_TRUE(recent.ok()) << recent.error();
    EXPECT_TRUE(recent->empty());
    // Checked while History is still alive, because the -wal file sits beside the database only
    // while a connection uses it.
    EXPECT_TRUE(fs::exists(dir / "History.sqlite-wal"));
  }
  // History has been destroyed by the end of the block, so the check goes through the engine's own
  // connection.
  EngineDb check(path);
  EXPECT_EQ(check.count("SELECT count(*) FROM sqlite_schema WHERE name IN ('dictations', "
                        "'dictations_fts', 'dictations_indexed')"),
            3);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(check.handle(), "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  sqlite3_finalize(s);
}

TEST(HistoryStore, SchemaBatchKeepsAnExistingSchemaAndRows) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  std::string before;
  {
    EngineDb engine(path);
    engine.insert({"kept row", "Notes"});
    // The snapshot is taken after the engine has created the schema and written a row, so any
    // change History makes shows up as a difference.
    before = engine.text(kSchemaRows);
  }
  // The second round opens a file that History itself has already prepared once.
  for (int round = 0; round < 2; ++round) {
    History history(path);
    auto recent = history.recent(10);
    ASSERT_TRUE(recent.ok()) << recent.error();
    ASSERT_EQ(recent->size(), 1u);
    EXPECT_EQ(recent->front().text, "kept row");
  }
  EngineDb engine(path);
  EXPECT_EQ(engine.text(kSchemaRows), before);
  EXPECT_EQ(engine.count("SELECT count(*) FROM sqlite_schema"), 7);  // table, fts with 4, trigger
  // The MATCH finding the row shows the full-text index still holds what the engine wrote.
  EXPECT_EQ(engine.count("SELECT count(*) FROM dictations_fts WHERE dictations_fts MATCH 'kept'"),
            1);
}

TEST(HistoryStore, TwoOperationsShareOneConnection) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  // The engine keeps its connection open while History uses its own.
  EngineDb engine(path);
  engine.insert({"one"});
  History history(path);
  ASSERT_TRUE(history.recent(5).ok());
  // connection(history) is null until an operation has opened the file, and then returns History's
  // cached connection.
  const wenu::DbConn* first = wenu::connection(history);
  ASSERT_NE(first, nullptr);
  sqlite3* handle = first->handle.get();
  ASSERT_TRUE(history.reader().ok());
  ASSERT_TRUE(history.recent(5).ok());
  EXPECT_EQ(wenu::connection(history)->handle.get(), handle);
  // The count stays at one across both recent calls and the reader call.
  EXPECT_EQ(wenu::connection(history)->statements.size(), 1u);
}

TEST(HistoryStore, FileDeletedAfterOpeningCountsAsMissing) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    engine.insert({"one"});
  }
  History history(path);
  ASSERT_EQ(history.recent(5)->size(), 1u);
  // The file disappears after a successful read, and every later operation then behaves as for a
  // missing file.
  fs::remove(path);
  auto recent = history.recent(5);
  ASSERT_TRUE(recent.ok()) << recent.error();
  EXPECT_TRUE(recent->empty());
  EXPECT_FALSE(history.reader()->has_value());
  EXPECT_TRUE(history.erase_all().ok());
  // erase_all on the vanished file does not create it again.
  EXPECT_FALSE(fs::exists(path));
}

TEST(HistoryStore, FileOfAnotherKindFailsEveryTime) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  // 4096 bytes of 'x' do not form a SQLite header, so opening fails.
  write_file(path, std::string(4096, 'x'));
  History history(path);
  // Two attempts, so the failure is reported again each time and no connection is kept after it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto recent = history.recent(100);
    ASSERT_FALSE(recent.ok());
    EXPECT_EQ(recent.error(), "file is not a database");
    EXPECT_EQ(wenu::connection(history), nullptr);
  }
  auto reader = history.reader();
  ASSERT_FALSE(reader.ok());
  EXPECT_EQ(reader.error(), "file is not a database");
  auto erased = history.erase_all();
  ASSERT_FALSE(erased.ok());
  EXPECT_EQ(erased.error(), "file is not a database");
  // The foreign file is left alone: erase_all neither truncates nor removes it.
  EXPECT_EQ(wenu_test::file_size(path), 4096u);
}

// The opening creates folders and the file only when the file vanished between the
// operation's first check and the opening, so these steps are driven directly.
TEST(PrivateFiles, MissingFoldersAndFileArePrivateAndExistingOnesUntouched) {
  TempDir dir;
  const fs::path kept = dir / "kept";
  fs::create_directory(kept);
  ::chmod(kept.c_str(), 0755);
  write_file(dir / "plain", "not a folder");
  write_file(kept / "old.sqlite", "old");

  // A zero umask lets the checks see exactly the modes the helpers ask for; the old mask is put
  // back afterwards.
  const mode_t old_mask = ::umask(0);
  EXPECT_EQ(wenu::detail::make_private_dirs(kept / "a" / "b"), 0);
  // A second call on the folders that now exist also returns 0.
  EXPECT_EQ(wenu::detail::make_private_dirs(kept / "a" / "b"), 0);  // exists: counts as made
  // Creating a folder under a regular file fails, and the return value is the system error number.
  const int under_file = wenu::detail::make_private_dirs(dir / "plain" / "sub");
  wenu::detail::create_private_file(kept / "a" / "b" / "History.sqlite");
  // An existing file is not truncated: its size stays at 3.
  wenu::detail::create_private_file(kept / "old.sqlite");
  ::umask(old_mask);

  // Only the folders the helper created get 0700; the existing one keeps 0755.
  EXPECT_EQ(wenu_test::file_mode(kept), 0755u);
  EXPECT_EQ(wenu_test::file_mode(kept / "a"), 0700u);
  EXPECT_EQ(wenu_test::file_mode(kept / "a" / "b"), 0700u);
  EXPECT_EQ(wenu_test::file_mode(kept / "a" / "b" / "History.sqlite"), 0600u);
  EXPECT_EQ(wenu_test::file_size(kept / "old.sqlite"), 3u);
  EXPECT_EQ(brinn::os_error_text(under_file), "Not a directory (os error 20)");
}

TEST(HistoryStore, ExistingParentKeepsItsMode) {
  TempDir dir;
  const fs::path data = dir / "data";
  fs::create_directory(data);
  ::chmod(data.c_str(), 0751);
  write_file(data / "History.sqlite", "");
  // Opening an existing file must not change the mode of its existing parent folder.
  History history(data / "History.sqlite");
  ASSERT_TRUE(history.reader().ok());
  EXPECT_EQ(wenu_test::file_mode(data), 0751u);
}

TEST(OpenDatabase, FailuresCarryTheirTexts) {
  TempDir dir;
  const fs::path missing = dir / "none" / "History.sqlite";
  // The second argument true asks for a read-only opening, which cannot create the missing file;
  // the error text ends with the path.
  auto read_only = wenu::open_database(missing, true);
  ASSERT_FALSE(read_only.ok());
  EXPECT_EQ(read_only.error(), "unable to open database file: " + missing.string());

  // A byte that is not valid UTF-8 shows up in the error text as U+FFFD.
  auto bad_name = wenu::open_database(dir / "bad\xFF.sqlite", true);
  ASSERT_FALSE(bad_name.ok());
  EXPECT_EQ(bad_name.error(),
            "unable to open database file: " + (dir / "bad\uFFFD.sqlite").string());

  // A path with an embedded NUL must fail rather than be cut short to the name "a".
  const fs::path with_nul(std::string((dir / "a").string() + std::string(1, '\0') + "b"));
  auto nul = wenu::open_database(with_nul, false);
  ASSERT_FALSE(nul.ok());
  EXPECT_NE(nul.error().find("NUL"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "a"));

  // A NUL in the history path never reaches a shorter name.
  History history(with_nul);
  // History treats the NUL path as missing, and neither call creates the shortened name.
  EXPECT_TRUE(history.recent(1)->empty());
  EXPECT_TRUE(history.erase_all().ok());
  EXPECT_FALSE(fs::exists(dir / "a"));

  // A read-write opening creates the file, and the connection reports itself writable.
  auto opened = wenu::open_database(dir / "new.sqlite", false);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(sqlite3_db_readonly(opened->get(), "main"), 0);
}

TEST(ErrorTexts, DatabaseAndSystemForms) {
  // db_error_text puts the SQLite result code number before the library's message.
  EXPECT_EQ(wenu::db_error_text({SQLITE_NOMEM, nullptr, nullptr}), "Error code 7: out of memory");
  EXPECT_EQ(wenu::db_error_text({SQLITE_BUSY, nullptr, nullptr}),
            "Error code 5: database is locked");
  // os_error_text puts the errno number after the system message.
  EXPECT_EQ(brinn::os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(brinn::os_error_text(ENOTDIR), "Not a directory (os error 20)");
}

}  // namespace
