// The history command on real databases filled as the engine fills them: the
// newest entries, search with a trimmed query, the cap of 100, the items it
// answers, and an empty list for every database it cannot read.
#include "tests/support/test_world.h"

#include <wenu/history.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using wenu_test::Answer;
using wenu_test::Dictation;
using wenu_test::now_seconds;
using wenu_test::TestWorld;

// nlohmann escapes quotes and control characters in the query, so any text yields valid args JSON.
std::string query_args(const std::string& query) {
  return nlohmann::json{{"query", query}}.dump();
}

// The ids of a successful answer, in order.
std::vector<std::int64_t> ids_of(const Answer& answer) {
  // The third argument turns parse exceptions off, so a malformed payload yields a discarded value
  // that is not an array. The expectation then fails and an empty list is returned.
  EXPECT_TRUE(answer.handled && answer.answered && answer.ok) << answer.payload;
  std::vector<std::int64_t> ids;
  auto list = nlohmann::json::parse(answer.payload, nullptr, false);
  EXPECT_TRUE(list.is_array()) << answer.payload;
  if (!list.is_array())
    return ids;
  // `at("id")` throws if an item lacks the key, which fails the test rather than skipping the
  // item.
  for (const auto& item : list)
    ids.push_back(item.at("id").get<std::int64_t>());
  return ids;
}

// Both ends are included, so descending(150, 51) gives 100 ids from 150 down to 51.
std::vector<std::int64_t> descending(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = from; id >= to; --id)
    ids.push_back(id);
  return ids;
}

// With no database file, every query, including one with quotes and OR, answers "[]", and listing
// never creates the data directory.
TEST(HistoryList, WithoutADatabaseFileTheListIsEmptyAndNothingIsCreated) {
  TestWorld world;
  for (const char* query : {"", " \t", "word", "\xE6\x97\xA5\xE6\x9C\xAC", "\"a\" OR b"}) {
    SCOPED_TRACE(query);
    Answer answer = world.call("history", query_args(query));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.payload, "[]");
  }
  EXPECT_FALSE(std::filesystem::exists(world.root() + "/xdg-data"));
}

// Row i is stored at base + i, so ids 1 to 150 run from oldest to newest. Every query that trims
// to empty lists the newest 100, ids 150 down to 51.
TEST(HistoryList, AQueryOfWhiteSpaceOnlyListsTheNewest100) {
  TestWorld world;
  std::vector<Dictation> rows;
  const double base = now_seconds() - 100000;
  for (int i = 1; i <= 150; ++i)
    rows.push_back({"entry " + std::to_string(i), "Editor", base + i});
  world.add(rows);
  const std::vector<std::string> queries = {
      "",
      " ",
      "\t\n\r\v\f",
      "\xC2\xA0",
      "\xE3\x80\x80",
      "\xC2\x85",
      " \xE2\x80\xA8\xE2\x81\x9F\xE2\x80\xAF ",
      "\xE1\x9A\x80\xE2\x80\x8A",
  };
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    EXPECT_EQ(ids_of(world.call("history", query_args(query))), descending(150, 51));
  }
}

// All five rows share one timestamp, and each expected list runs from the highest matching id
// down.
TEST(HistoryList, WhiteSpaceAroundTheQueryIsTrimmedAndInsideItStays) {
  TestWorld world;
  const double at = now_seconds() - 600;
  world.add({
      {"alpha beta", "Editor", at},                                        // 1
      {"alpha", "Editor", at},                                             // 2
      {"gamma beta", "Editor", at},                                        // 3
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE", "Editor", at},  // 4: 日本語の
      {"delta", std::string("beta app"), at},                              // 5
  });
  struct Case {
    std::string query;
    std::vector<std::int64_t> ids;
  };
  // "bet" finds rows 5, 3 and 1, so a word prefix matches and the app name is searched. The query
  // " beta  delta " keeps its inner double space and finds only row 5, whose app holds beta and
  // whose text holds delta.
  const std::vector<Case> cases = {
      {" alpha ", {2, 1}},
      {"\xE3\x80\x80"
       "alpha\xC2\xA0",
       {2, 1}},
      {"\talpha beta\n", {1}},
      {"\xE2\x80\xA8"
       "bet",
       {5, 3, 1}},
      {"\xC2\xA0\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80", {4}},  // the LIKE search
      {" beta  delta ", {5}},
      {" zeta ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids_of(world.call("history", query_args(c.query))), c.ids);
  }
}

// The odd ids match, so the newest 100 matches are 299 down to 299 - 2*99 = 101. The prefix "mat"
// and the padded query " match\t" must give the same list.
TEST(HistoryList, ManyMatchesGiveTheNewest100OfTheSearch) {
  TestWorld world;
  std::vector<Dictation> rows;
  const double base = now_seconds() - 100000;
  for (int i = 1; i <= 300; ++i)  // odd ids match
    rows.push_back({(i % 2 ? "match " : "other ") + std::to_string(i), "Editor", base + i});
  world.add(rows);
  std::vector<std::int64_t> newest;
  for (std::int64_t id = 299; newest.size() < 100; id -= 2)
    newest.push_back(id);
  for (const char* query : {"match", "mat", " match\t"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(ids_of(world.call("history", query_args(query))), newest);
  }
}

// The expected ages are 3d 1h → "3d", 2h 30m → "2h", 10m 30s → "10m", and 5 seconds or an hour in
// the future → "now". The expected order 5,4,3,2,1 puts row 4, dated ahead of all others, second,
// so it follows the ids.
TEST(HistoryList, ItemsCarryTheEntryAndItsAgeAsCompactJson) {
  TestWorld world;
  const double now = now_seconds();
  world.add({
      {"three days", std::string("Editor"), now - (3 * 86400 + 3600)},
      {"two hours", std::nullopt, now - (2 * 3600 + 1800)},
      {"say \"hi\"\nthen\tgo \xC3\xA9\xE4\xB8\x96 \\ /", std::string(""), now - (10 * 60 + 30)},
      {"later on", std::string("Term"), now + 3600},  // clock set back since
      {"just now", std::string("\xE3\x83\xA1\xE3\x83\xA2"), now - 5},
  });
  // Keys come in the order id, text, app, when, with no spaces, and a missing app is null.
  const std::string item1 = R"({"id":1,"text":"three days","app":"Editor","when":"3d"})";
  const std::string item2 = R"({"id":2,"text":"two hours","app":null,"when":"2h"})";
  const std::string item3 =
      "{\"id\":3,\"text\":\"say \\\"hi\\\"\\nthen\\tgo \xC3\xA9\xE4\xB8\x96 \\\\ /\","
      "\"app\":\"\",\"when\":\"10m\"}";
  const std::string item4 = R"({"id":4,"text":"later on","app":"Term","when":"now"})";
  const std::string item5 =
      "{\"id\":5,\"text\":\"just now\",\"app\":\"\xE3\x83\xA1\xE3\x83\xA2\",\"when\":\"now\"}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "[" + item5 + "," + item4 + "," + item3 + "," + item2 + "," + item1 + "]"},
      {"two", "[" + item2 + "]"},
      {"say", "[" + item3 + "]"},
      {"later", "[" + item4 + "]"},
      {"days", "[" + item1 + "]"},
      {"\xE3\x83\xA1", "[" + item5 + "]"},  // found in the app name
  };
  for (const auto& [query, payload] : cases) {
    SCOPED_TRACE(query);
    Answer answer = world.call("history", query_args(query));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.payload, payload);
  }
}

// A case whose history exists but holds no rows, and a path that cannot be read as a database,
// must both answer "[]" for every query. Where keeps_bytes is set, the file must come out of the
// calls unchanged.
TEST(HistoryList, AnErasedOrUnreadableHistoryGivesAnEmptyList) {
  struct Case {
    const char* what;
    void (*make)(const TestWorld&);
    bool keeps_bytes;  // the file is left exactly as it was
  };
  const std::vector<Case> cases = {
      {"erased as when history keeping is turned off",
       [](const TestWorld& w) {
         w.add({{"alpha one", "Editor", now_seconds()}, {"alpha two", "Editor", now_seconds()}});
         wenu::History history(w.history_path());
         ASSERT_TRUE(history.erase_all().ok());
       },
       false},
      {"every row deleted",
       [](const TestWorld& w) {
         w.add({{"alpha one", "Editor", now_seconds()}});
         w.remove(1);
       },
       false},
      {"a file that is not a database",
       [](const TestWorld& w) {
         std::filesystem::create_directories(w.state().dirs.data);
         // 4096 filler bytes followed by the searched word "alpha" make a file that contains the
         // word but is not a database.
         std::ofstream(w.history_path(), std::ios::binary) << std::string(4096, '\x5a') << "alpha";
       },
       true},
      {"an empty file",
       [](const TestWorld& w) {
         std::filesystem::create_directories(w.state().dirs.data);
         std::ofstream(w.history_path(), std::ios::binary);
       },
       false},
      {"a directory in its place",
       [](const TestWorld& w) { std::filesystem::create_directories(w.history_path()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld world;
    c.make(world);
    // The bytes are captured after the case is built and before any history call, so the
    // comparison shows whether listing wrote to the path.
    auto before = wenu_test::read_file(world.history_path());
    for (const char* query : {"", "alpha", "\xE6\x97\xA5"}) {
      SCOPED_TRACE(query);
      Answer answer = world.call("history", query_args(query));
      EXPECT_TRUE(answer.ok);
      EXPECT_EQ(answer.payload, "[]");
    }
    if (c.keeps_bytes) {
      EXPECT_EQ(wenu_test::read_file(world.history_path()), before);
    }
  }
}

// A query that is not a string, or a missing query key, is rejected by argument parsing. The call
// still counts as handled, ok is false and the payload holds the error text.
TEST(HistoryList, TheShellRejectsAQueryThatIsNotAText) {
  TestWorld world;
  world.add({{"alpha", "Editor", now_seconds()}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"query":1})",
       "invalid args `query` for command `history`: invalid type: integer `1`, "
       "expected a string"},
      {R"({"query":null})",
       "invalid args `query` for command `history`: invalid type: null, "
       "expected a string"},
      {R"({})", "command history missing required key query"},
  };
  for (const auto& [args, error] : cases) {
    SCOPED_TRACE(args);
    Answer answer = world.call("history", args);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, error);
  }
}

}  // namespace
