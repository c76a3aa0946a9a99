// Entries by id: the ordered statements and the map path.
#include <gtest/gtest.h>
#include <wenu/history.h>

#include "../src/inspection.h"
#include "../src/rows.h"
#include "test_support.h"

namespace {

using wenu::History;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

TEST(SelectByIdsSql, TextsForEachOrder) {
  // One placeholder per id, with the suffix appended verbatim.
  EXPECT_EQ(wenu::select_by_ids_sql(3, " ORDER BY id DESC"),
            "SELECT id, text, at, app FROM dictations WHERE id IN (?,?,?) ORDER BY id DESC");
  EXPECT_EQ(wenu::select_by_ids_sql(1, " ORDER BY id"),
            "SELECT id, text, at, app FROM dictations WHERE id IN (?) ORDER BY id");
  EXPECT_EQ(wenu::select_by_ids_sql(2, ""),
            "SELECT id, text, at, app FROM dictations WHERE id IN (?,?)");
}

TEST(Entries, FollowTheCallersOrder) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  {
    EngineDb engine(path);
    std::vector<Dictation> rows;
    for (std::int64_t id : Ids{3, 5, 7, 9}) {
      rows.push_back({"text " + std::to_string(id), "App", 1e9, id});
    }
    // Ids at the int64 extremes and above 32 bits show that ids are bound as 64-bit integers.
    for (std::int64_t id : Ids{INT64_MIN, -4, std::int64_t{1} << 33, INT64_MAX}) {
      rows.push_back({"big " + std::to_string(id), std::nullopt, 2e9, id});
    }
    engine.insert_all(rows);
  }
  History history(path);
  struct Case {
    Ids ids;
    Ids found;
    std::string sql;  // the one statement it ran; "" for none
  };
  // Judging by the cases: strictly ascending ids use " ORDER BY id", strictly descending ids use "
  // ORDER BY id DESC", and any other order uses no suffix. A single id counts as ascending. Ids
  // that are missing are dropped, and duplicates keep their count, as {9, 4, 9, 3} gives {9, 9,
  // 3}. An empty list runs no statement.
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{7}, {7}, " ORDER BY id"},
      {{8}, {}, " ORDER BY id"},
      {{9, 7, 3}, {9, 7, 3}, " ORDER BY id DESC"},
      {{3, 7, 9}, {3, 7, 9}, " ORDER BY id"},
      {{9, 8, 7}, {9, 7}, " ORDER BY id DESC"},
      {{7, 9, 3}, {7, 9, 3}, ""},
      {{5, 5}, {5, 5}, ""},
      {{9, 4, 9, 3}, {9, 9, 3}, ""},
      {{INT64_MAX, std::int64_t{1} << 33, 9, -4, INT64_MIN},
       {INT64_MAX, std::int64_t{1} << 33, 9, -4, INT64_MIN},
       " ORDER BY id DESC"},
      {{-4, INT64_MIN, INT64_MAX}, {-4, INT64_MIN, INT64_MAX}, ""},
  };
  for (const Case& c : cases) {
    // A fresh reader for each case, so its statement cache holds only this case's statement.
    auto reader = history.reader();
    ASSERT_TRUE(reader.ok() && reader->has_value());
    const auto entries = (*reader)->entries(c.ids);
    Ids found;
    for (const auto& e : entries)
      found.push_back(e.id);
    EXPECT_EQ(found, c.found) << c.sql;
    const auto& statements = wenu::connection(**reader).statements;
    if (c.ids.empty()) {
      EXPECT_TRUE(statements.empty());
      continue;
    }
    ASSERT_EQ(statements.size(), 1u);
    // Cache keys are the SQL text, so the single key shows exactly which statement ran.
    EXPECT_EQ(statements.begin()->first, wenu::select_by_ids_sql(c.ids.size(), c.sql));
  }

  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  const Ids one = {5};
  const auto entries = (*reader)->entries(one);
  ASSERT_EQ(entries.size(), 1u);
  // One full comparison of every field of an entry.
  EXPECT_EQ(entries[0], (wenu::HistoryEntry{5, "text 5", 1e9, "App"}));
}

TEST(Entries, AFailedLookupGivesNothing) {
  TempDir dir;
  const fs::path path = dir / "History.sqlite";
  EngineDb engine(path);
  engine.insert({"one"});
  History history(path);
  auto reader = history.reader();
  ASSERT_TRUE(reader.ok() && reader->has_value());
  // The tables are dropped through the test's separate connection after the reader exists, so
  // every query the reader runs fails.
  engine.exec("DROP TABLE dictations_fts; DROP TABLE dictations;");
  const Ids ordered = {1};
  const Ids unordered = {1, 1};
  // entries reports failure as an empty list, while entries_by_map carries the error text.
  EXPECT_TRUE((*reader)->entries(ordered).empty());
  EXPECT_TRUE((*reader)->entries(unordered).empty());
  auto map = (*reader)->entries_by_map(unordered);
  ASSERT_FALSE(map.ok());
  EXPECT_EQ(map.error(), "no such table: dictations");
  // Beyond the host-parameter limit.
  Ids many(40000);
  for (std::size_t k = 0; k < many.size(); ++k)
    many[k] = static_cast<std::int64_t>(k);
  EXPECT_TRUE((*reader)->entries(many).empty());
}

}  // namespace
