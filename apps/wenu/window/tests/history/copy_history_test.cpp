// The copy_history command on real databases, with stand-in clipboard programs
// first and alone on PATH: which text reaches the clipboard, and the answer of
// every failure.
#include "tests/support/test_world.h"

#include <wenu/history.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using brinn::testing::left_behind;
using brinn::testing::start_helper;
using wenu_test::Answer;
using wenu_test::ChildRun;
using wenu_test::Dictation;
using wenu_test::EnvScope;
using wenu_test::now_seconds;
using wenu_test::read_file;
using wenu_test::TestWorld;

// A world whose PATH holds only stand-in programs: no toolkit display is open in
// this process, so copies go to the stand-in xclip.
class CopyHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.only_private_path();
    clipboard_in_ = world_.root() + "/xclip.in";
    clipboard_args_ = world_.root() + "/xclip.args";
    stand_in("xclip", 0);
  }

  // A stand-in that records its arguments and standard input, then exits with `status`.
  void stand_in(const std::string& name, int status) {
    const std::string log = world_.root() + "/" + name;
    wenu_test::write_script(world_.bin() + "/" + name,
                            "printf '%s|' \"$@\" > '" + log + ".args'\n/bin/cat > '" + log +
                                ".in'\nexit " + std::to_string(status) + "\n");
  }

  // Example: 7 gives {"id":7}.
  std::string id_args(std::int64_t id) const { return "{\"id\":" + std::to_string(id) + "}"; }

  TestWorld world_;
  EnvScope wayland_{"WAYLAND_DISPLAY", std::nullopt};
  std::string clipboard_in_;
  std::string clipboard_args_;
};

TEST_F(CopyHistory, TheEntryTextGoesToTheClipboard) {
  std::vector<Dictation> rows;
  const double at = now_seconds() - 3600;
  // The oldest entry sits behind 120 newer ones, yet it is still copied by id.
  rows.push_back({"the oldest, past the newest 100", "Editor", at});
  for (int i = 0; i < 120; ++i)
    rows.push_back({"filler " + std::to_string(i), "Editor", at});
  rows.push_back(
      {"h\xC3\xA9llo \xE2\x80\x94 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80", "Editor", at});
  rows.push_back({"two\nlines\n", std::nullopt, at});
  rows.push_back({"  padded \t", "Editor", at});
  rows.push_back({"", "Editor", at});
  rows.push_back({std::string(200000, 'w'), "Editor", at});  // more than one pipe's buffer
  // Eight bytes with a NUL in the middle; only "cut" is expected on the clipboard.
  rows.push_back({std::string("cut\0here", 8), "Editor", at});
  // The ids come back in row order, so ids[i] matches rows[i] in the cases below.
  const std::vector<std::int64_t> ids = world_.add(rows);

  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {ids[0], rows[0].text},
      {ids[121], rows[121].text},
      {ids[122], rows[122].text},
      {ids[123], rows[123].text},  // the text whole, white space and all
      {ids[124], ""},
      {ids[125], rows[125].text},
      {ids[126], "cut"},  // a stored NUL ends the text
  };
  for (const auto& [id, text] : cases) {
    SCOPED_TRACE(id);
    // Removing the recorded input first stops a previous case's copy from passing. For the empty
    // entry, read_file must then return "", which proves xclip ran with empty input.
    std::filesystem::remove(clipboard_in_);
    Answer answer = world_.call("copy_history", id_args(id));
    EXPECT_TRUE(answer.handled && answer.answered);
    EXPECT_TRUE(answer.ok) << answer.payload;
    // A successful copy answers the JSON text null.
    EXPECT_EQ(answer.payload, "null");
    EXPECT_EQ(read_file(clipboard_in_), std::optional<std::string>(text));
    EXPECT_EQ(read_file(clipboard_args_), std::optional<std::string>("-selection|clipboard|-i|"));
  }
}

struct FailureCase {
  const char* what;
  std::function<void(TestWorld&)> make;
  std::string args;
  std::string error;
};

TEST_F(CopyHistory, FailuresAnswerTheirTextAndCopyNothing) {
  auto three = [](TestWorld& w) {
    w.add({{"one", "Editor", now_seconds()},
           {"two", "Editor", now_seconds()},
           {"three", "Editor", now_seconds()}});
  };
  // The shared start of every type-mismatch answer; each case appends the type found.
  const std::string invalid = "invalid args `id` for command `copy_history`: invalid type: ";
  // A missing file answers "no history", and a file of other bytes reports that it is not a
  // database. Any id with no row, from the smallest to the largest 64-bit value, answers "entry
  // not found". A non-integer id or a missing id is rejected before any lookup.
  const std::vector<FailureCase> cases = {
      {"no database file", [](TestWorld&) {}, R"({"id":1})", "no history"},
      {"an erased entry",
       [&](TestWorld& w) {
         three(w);
         w.remove(2);
       },
       R"({"id":2})", "entry not found"},
      {"the history erased",
       [&](TestWorld& w) {
         three(w);
         wenu::History history(w.history_path());
         ASSERT_TRUE(history.erase_all().ok());
       },
       R"({"id":1})", "entry not found"},
      {"a negative id", three, R"({"id":-1})", "entry not found"},
      {"id 0", three, R"({"id":0})", "entry not found"},
      {"the smallest id", three, R"({"id":-9223372036854775808})", "entry not found"},
      {"the largest id", three, R"({"id":9223372036854775807})", "entry not found"},
      {"an empty database", [](TestWorld& w) { w.create_database(); }, R"({"id":1})",
       "entry not found"},
      {"a file that is not a database",
       [](TestWorld& w) {
         std::filesystem::create_directories(w.state().dirs.data);
         // 4096 bytes of one repeated value, written where the history database is expected.
         std::ofstream(w.history_path(), std::ios::binary) << std::string(4096, '\x5a');
       },
       R"({"id":1})", "file is not a database"},
      {"an id of 1.5", three, R"({"id":1.5})", invalid + "floating point `1.5`, expected i64"},
      {"an id of 2.0", three, R"({"id":2.0})", invalid + "floating point `2.0`, expected i64"},
      {"an id as a text", three, R"({"id":"2"})", invalid + "string \"2\", expected i64"},
      {"no id", three, R"({"ids":2})", "command copy_history missing required key id"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld world;
    c.make(world);
    std::filesystem::remove(clipboard_in_);
    Answer answer = world.call("copy_history", c.args);
    EXPECT_TRUE(answer.handled && answer.answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, c.error);
    EXPECT_FALSE(wenu_test::exists(clipboard_in_)) << "the clipboard program ran";
  }
  // Nothing was created for the missing database either.
  TestWorld empty;
  empty.call("copy_history", R"({"id":1})");
  EXPECT_FALSE(std::filesystem::exists(empty.root() + "/xdg-data"));
}

TEST_F(CopyHistory, AClipboardThatTakesNothingAnswersItsError) {
  world_.add({{"nobody takes this", "Editor", now_seconds()}});
  struct Case {
    const char* what;
    int xclip;                // exit status of the stand-in xclip, -1 for none
    int xsel;                 // the same for xsel
    bool xsel_gets_the_text;  // the call succeeds through xsel
  };
  // xclip is tried first, and xsel takes the text when xclip fails. With neither working, the
  // answer is the clipboard error.
  const std::vector<Case> cases = {
      {"no clipboard program", -1, -1, false},
      {"both programs fail", 1, 1, false},
      {"xclip fails, xsel takes it", 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(world_.bin());
    std::filesystem::create_directories(world_.bin());
    // Removing xsel.in stops an earlier case's copy from passing the fallback check.
    std::filesystem::remove(world_.root() + "/xsel.in");
    if (c.xclip >= 0)
      stand_in("xclip", c.xclip);
    if (c.xsel >= 0)
      stand_in("xsel", c.xsel);
    Answer answer = world_.call("copy_history", id_args(1));
    if (c.xsel_gets_the_text) {
      EXPECT_TRUE(answer.ok) << answer.payload;
      EXPECT_EQ(answer.payload, "null");
      EXPECT_EQ(read_file(world_.root() + "/xsel.in"),
                std::optional<std::string>("nobody takes this"));
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.payload, "brinn-input: clipboard unavailable");
    }
  }
}

// wenu-invoke without a display, as the window's exit hand-off: both programs hang,
// ignoring TERM, and each leaves a helper; nothing of either stays once it exits.
TEST_F(CopyHistory, HungClipboardProgramsLeaveNothingBehindWenuInvoke) {
  const std::int64_t id = world_.add(Dictation{"nobody takes this", "Editor", now_seconds()});
  const std::vector<std::string> names = {"xclip", "xsel"};
  for (const std::string& name : names) {
    wenu_test::write_script(world_.bin() + "/" + name,
                            "PATH=/usr/bin:/bin\n" +
                                start_helper("'" + world_.root() + "/" + name + ".pids'") +
                                "cat >/dev/null\nexec sleep 300\n");
  }
  // An empty DISPLAY leaves no display for the toolkit, so the copy goes to the hung programs.
  ChildRun run = world_.invoke({"copy_history", id_args(id)}, {"DISPLAY="});
  // Both programs fail to take the text, so the run exits 1 with the clipboard error on standard
  // error.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "brinn-input: clipboard unavailable\n");
  // For each program, left_behind on its pid file is expected to return an empty string.
  for (const std::string& name : names)
    EXPECT_EQ(left_behind(world_.root() + "/" + name + ".pids"), "") << name;
}

}  // namespace
