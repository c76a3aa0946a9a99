// Reading rows: recent entries, the statement cache and the query step.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wenu/history.h>

#include <fstream>

#include "../src/inspection.h"
#include "../src/rows.h"
#include "test_support.h"

namespace {

using wenu::DbConn;
using wenu::EntryRow;
using wenu::History;
using wenu::HistoryEntry;
using wenu::SqlParam;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;

// Opens the file with open_database and throws its error text on failure; the DbConn starts with
// an empty statement cache.
DbConn connect(const fs::path& path, bool read_only) {
  auto db = wenu::open_database(path, read_only);
  if (!db)
    throw std::runtime_error(db.error());
  return DbConn(std::move(*db));
}

// Collects rows with push_entry until the query ends or fails. Rows pushed before a failure stay
// in the result. When asked, `error` gets the failure text, or an empty string on success.
std::vector<HistoryEntry> run(DbConn& conn, const std::string& sql,
                              const std::vector<SqlParam>& params, std::string* error = nullptr) {
  std::vector<HistoryEntry> out;
  auto done = wenu::query_entries(conn, sql, params,
                                  [&out](const EntryRow& row) { wenu::push_entry(out, row); });
  if (error)
    *error = done ? "" : done.error();
  return out;
}

TEST(Recent, NewestFirstUpToTheLimit) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  std::vector<Dictation> all;
  for (int k = 1; k <= 150; ++k)
    all.push_back({"entry " + std::to_string(k), "App", 1e9 + k});
  engine.insert_all(all);

  History history(path);
  struct Case {
    std::size_t limit;
    std::size_t count;
  };
  // SIZE_MAX checks that a limit far beyond the row count still gives all 150 rows; a limit of 0
  // gives none.
  for (const Case c :
       {Case{100, 100}, Case{0, 0}, Case{1, 1}, Case{1000, 150}, Case{SIZE_MAX, 150}}) {
    auto recent = history.recent(c.limit);
    ASSERT_TRUE(recent.ok()) << recent.error();
    ASSERT_EQ(recent->size(), c.count) << c.limit;
    for (std::size_t k = 0; k < recent->size(); ++k) {
      const HistoryEntry& e = (*recent)[k];
      // Newest first: k = 0 is id 150, with time 1e9 + 150.
      const auto id = static_cast<std::int64_t>(150 - k);
      EXPECT_EQ(e.id, id);
      EXPECT_EQ(e.text, "entry " + std::to_string(id));
      EXPECT_EQ(e.at, 1e9 + static_cast<double>(id));
      EXPECT_EQ(e.app, "App");
    }
  }
}

TEST(Recent, RowsAreCutAtNulAndDecodedWithReplacements) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  struct Case {
    std::string text;
    std::optional<std::string> app;
    std::string shown_text;
    std::optional<std::string> shown_app;
  };
  // Text is cut at the first NUL, and bytes that are not valid UTF-8 become U+FFFD. For example,
  // the cut sequence E6 97 A5 E6 9C reads as one ideograph and then a single replacement, while
  // the four bytes F0 80 80 80 give four replacements.
  const std::vector<Case> cases = {
      {std::string("before\0after", 12), std::string("Mail\0x", 6), "before", "Mail"},
      {"empty app", std::string(), "empty app", std::string()},
      {"no app", std::nullopt, "no app", std::nullopt},
      {"a\xFF"
       "b",
       "\xC3", "a\uFFFDb", "\uFFFD"},
      {"\xF0\x80\x80\x80", std::nullopt, "\uFFFD\uFFFD\uFFFD\uFFFD", std::nullopt},
      {"\xED\xA0\x80 x", std::nullopt, "\uFFFD\uFFFD\uFFFD x", std::nullopt},
      {"cut \xE2\x82", std::nullopt, "cut \uFFFD", std::nullopt},
      {"\xE6\x97\xA5\xE6\x9C", std::nullopt, "\u65E5\uFFFD", std::nullopt},
      {std::string("\0whole", 6), std::nullopt, "", std::nullopt},
      {"", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases)
    engine.insert({c.text, c.app});
  // Values of other types read as SQLite's text form of them.
  engine.exec("INSERT INTO dictations(at, text, app) VALUES (1, 42, 2.5)");
  // A blob reads as its bytes: x'6869' gives "hi", and x'00' is cut at its NUL to an empty app,
  // not a missing one.
  engine.exec("INSERT INTO dictations(at, text, app) VALUES (1, x'6869', x'00')");

  History history(path);
  auto recent = history.recent(100);
  ASSERT_TRUE(recent.ok()) << recent.error();
  // The two extra rows were inserted last, so they come first: index 0 is the blob row and index 1
  // is the numeric row.
  ASSERT_EQ(recent->size(), cases.size() + 2);
  EXPECT_EQ((*recent)[0].text, "hi");
  EXPECT_EQ((*recent)[0].app, std::string());
  EXPECT_EQ((*recent)[1].text, "42");
  EXPECT_EQ((*recent)[1].app, "2.5");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // Case k was inserted k-th, so newest-first it sits k places from the end.
    const HistoryEntry& e = (*recent)[recent->size() - 1 - k];
    EXPECT_EQ(e.text, cases[k].shown_text) << k;
    EXPECT_EQ(e.app, cases[k].shown_app) << k;
  }
}

TEST(StatementCache, PreparesOnceAndEmptiesWholeAtTheSixtyFifthText) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  engine.insert({"x"});
  DbConn conn = connect(path, true);

  auto first = wenu::cached_statement(conn, "SELECT 0");
  auto again = wenu::cached_statement(conn, "SELECT 0");
  ASSERT_TRUE(first.ok() && again.ok());
  // The same text returns the same prepared statement, and only one entry is stored.
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(conn.statements.size(), 1u);

  // SELECT 1 to SELECT 63, together with SELECT 0, fill the cache to 64 texts.
  for (int k = 1; k < 64; ++k) {
    ASSERT_TRUE(wenu::cached_statement(conn, "SELECT " + std::to_string(k)).ok());
  }
  ASSERT_EQ(conn.statements.size(), 64u);
  // A text already in the full cache is served without emptying anything.
  auto served = wenu::cached_statement(conn, "SELECT 0");
  EXPECT_EQ(*served, *first);
  EXPECT_EQ(conn.statements.size(), 64u);
  // Texts are compared byte for byte.
  ASSERT_TRUE(wenu::cached_statement(conn, "SELECT  0").ok());
  ASSERT_EQ(conn.statements.size(), 1u);
  EXPECT_EQ(conn.statements.begin()->first, "SELECT  0");
}

TEST(StatementCache, FailedPreparesStoreNothing) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  DbConn conn = connect(path, true);
  struct Case {
    std::string sql;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"SELECT id FROM missing_table", "no such table: missing_table"},
      {"SELEC 1", "near \"SELEC\": syntax error"},
      {"  -- nothing", "not an error"},
  };
  for (const Case& c : cases) {
    auto statement = wenu::cached_statement(conn, c.sql);
    ASSERT_FALSE(statement.ok());
    EXPECT_EQ(statement.error(), c.error);
    // A failed prepare stores nothing, and run gives the same error with no rows.
    EXPECT_TRUE(conn.statements.empty());
    std::string error;
    EXPECT_TRUE(run(conn, c.sql, {}, &error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(QueryEntries, AFailingStepKeepsEarlierRowsAndLeavesTheStatementClean) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  engine.insert_all({{"one"}, {"two"}, {"three"}, {"four"}});
  DbConn conn = connect(path, true);
  // Fails on the row whose id equals the parameter: abs() of the smallest integer overflows.
  const std::string sql =
      "SELECT id, text, at, app FROM dictations WHERE CASE WHEN id = ? THEN "
      "abs(-9223372036854775807 - 1) ELSE 1 END ORDER BY id";

  std::string error;
  // With 3 the step fails on the third row, so rows 1 and 2, already pushed, are kept.
  auto rows = run(conn, sql, {SqlParam::integer(3)}, &error);
  EXPECT_EQ(error, "integer overflow");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text, "two");

  // The same text reuses the one cached statement and runs all four rows, so the failed step left
  // the statement reset.
  rows = run(conn, sql, {SqlParam::integer(99)}, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(conn.statements.size(), 1u);

  // A bind beyond the statement's parameters fails, and the next run starts clean.
  rows = run(conn, sql, {SqlParam::integer(99), SqlParam::integer(1)}, &error);
  // Binding a second value to a one-parameter statement fails before any step, with SQLite's range
  // error.
  EXPECT_EQ(error, "column index out of range");
  EXPECT_TRUE(rows.empty());
  // With 2 the failure comes on the second row, keeping only row 1.
  rows = run(conn, sql, {SqlParam::integer(2)}, &error);
  EXPECT_EQ(error, "integer overflow");
  EXPECT_EQ(rows.size(), 1u);
}

TEST(QueryEntries, TextParametersKeepEveryByte) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  DbConn conn = connect(path, true);
  // The text is bound with its length, so the NUL stays: the blob is 3 bytes long. query_ids reads
  // only the first column.
  auto ids = wenu::query_ids(conn, "SELECT length(CAST(? AS BLOB)), ?",
                             {SqlParam::text(std::string("a\0b", 3)), SqlParam::integer(-5)});
  ASSERT_TRUE(ids.ok()) << ids.error();
  EXPECT_EQ(*ids, (std::vector<std::int64_t>{3}));
  // Numbered parameters pick values out of order; both int64 extremes come back unchanged.
  auto both = wenu::query_ids(conn, "SELECT ?2 UNION ALL SELECT ?1",
                              {SqlParam::integer(INT64_MIN), SqlParam::integer(INT64_MAX)});
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(*both, (std::vector<std::int64_t>{INT64_MAX, INT64_MIN}));
}

TEST(Reader, OpensASecondReadOnlyConnection) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  // An empty file; the store opens the second connection on the schema it sets up.
  std::ofstream(path).close();
  History history(path);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_TRUE(reader->has_value());
  ASSERT_NE(wenu::connection(history), nullptr);
  sqlite3* writer = wenu::connection(history)->handle.get();
  sqlite3* read_only = wenu::connection(**reader).handle.get();
  // The reader has its own handle: SQLite reports the writer's main database as writable and the
  // reader's as read-only.
  EXPECT_NE(writer, read_only);
  EXPECT_EQ(sqlite3_db_readonly(writer, "main"), 0);
  EXPECT_EQ(sqlite3_db_readonly(read_only, "main"), 1);
  // The reader's statement cache starts empty, apart from the writer's.
  EXPECT_TRUE(wenu::connection(**reader).statements.empty());
  EXPECT_TRUE((*reader)->search("anything").empty());  // the schema is there
}

}  // namespace
