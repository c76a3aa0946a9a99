// Routing, what each command fetches before its body (and in which order),
// finish_welcome, the web links, and wenu-invoke as a child process.

#include "commands/dispatch.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using wenu_test::Answer;
using wenu_test::RecordingWindow;
using wenu_test::TestWorld;
namespace fs = std::filesystem;

// Command names must match exactly: case changes, surrounding whitespace, a trailing newline,
// near-miss names and the empty name all go unhandled. They get no answer, produce no window
// request and write no settings file.
TEST(Dispatch, NamesAreComparedWhole) {
  TestWorld env;
  for (const char* name : {"Act", "act ", " act", "Settings", "settings ", "READY", "welcome\n",
                           "history_", "copy-history", "finish", "", "open_url"}) {
    SCOPED_TRACE(name);
    wenu_window::AppState state = env.state();
    std::vector<std::string> events;
    Answer answer = env.call(name, "{\"action\":\"toggle:muted\"}", &state,
                             std::make_shared<RecordingWindow>(&events), &events);
    EXPECT_FALSE(answer.handled);
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(events.empty());
  }
  EXPECT_FALSE(fs::exists(env.settings_path()));
}

// with_state and with_window choose whether the state manager and the calling window exist, and
// bytes marks the arguments as a bytes payload.
struct FetchCase {
  std::string command;
  std::string args;
  bool with_state;
  bool with_window;
  bool bytes;
  std::string error;  // the whole text, or its start when it ends in "..."
};

// Each case fails while fetching state, arguments or the window, before the command body runs. It
// is answered exactly once with ok false and leaves no window request, settings file or engine
// command. The order shows in the cases: act with action 5 and no state reports the missing state,
// not the bad type, and finish_welcome with neither state nor window reports the state.
// 9223372036854775808 is one more than the largest int64.
TEST(Dispatch, AFailedFetchIsAnsweredWithTheShellsText) {
  const std::string no_state = "state wenu_window::AppState is not managed for command ";
  const std::vector<FetchCase> cases = {
      {"settings", "{}", false, true, false, no_state + "settings"},
      {"act", "{\"action\":\"toggle:muted\"}", false, true, false, no_state + "act"},
      {"act", "{\"action\":5}", false, true, false, no_state + "act"},
      {"act", "{}", true, true, false, "command act missing required key action"},
      {"act", "[\"toggle:muted\"]", true, true, false, "command act missing required key action"},
      {"act", "{\"action\":5}", true, true, false, "invalid args `action` for command `act`: ..."},
      {"act", "{\"action\":null}", true, true, false,
       "invalid args `action` for command `act`: ..."},
      {"act", "{\"action\":\"toggle:muted\"}", true, true, true,
       "command act expected a value for key action but the IPC call used a bytes payload"},
      {"history", "{\"query\":1}", false, true, false, no_state + "history"},
      {"history", "{}", true, true, false, "command history missing required key query"},
      {"copy_history", "{}", false, true, false, no_state + "copy_history"},
      {"copy_history", "{\"id\":\"7\"}", true, true, false,
       "invalid args `id` for command `copy_history`: ..."},
      {"copy_history", "{\"id\":9223372036854775808}", true, true, false,
       "invalid args `id` for command `copy_history`: ..."},
      {"copy_history", "{\"id\":1.5}", true, true, false,
       "invalid args `id` for command `copy_history`: ..."},
      {"welcome", "{}", false, true, false, no_state + "welcome"},
      {"finish_welcome", "{}", false, false, false, no_state + "finish_welcome"},
      {"finish_welcome", "{}", true, false, false, "command finish_welcome has no calling window"},
      {"ready", "{}", true, false, false, "command ready has no calling window"},
  };
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    TestWorld env;
    auto& engine = env.start_engine();
    wenu_window::AppState app = env.state();
    wenu_shell::StateManager states;
    if (c.with_state)
      states.manage(app);
    std::vector<std::string> events;
    wenu_shell::Window window;
    if (c.with_window)
      window = std::make_shared<RecordingWindow>(&events);
    Answer answer;
    int answers = 0;
    wenu_shell::Invoke call(c.command, wenu_shell::CallArgs{c.args, c.bytes}, &states, window,
                            [&](bool ok, std::string payload) {
                              ++answers;
                              answer.ok = ok;
                              answer.payload = std::move(payload);
                            });
    EXPECT_TRUE(wenu_window::dispatch_command(call));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.ok);
    // For "invalid args `action` for command `act`: ...", the payload must start with the text
    // before the dots and be longer, so some detail follows the colon.
    if (c.error.ends_with("...")) {
      EXPECT_TRUE(answer.payload.starts_with(c.error.substr(0, c.error.size() - 3)))
          << answer.payload;
      EXPECT_GT(answer.payload.size(), c.error.size() - 3);
    } else {
      EXPECT_EQ(answer.payload, c.error);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(fs::exists(env.settings_path()));
    EXPECT_TRUE(engine.commands().empty());
  }
}

// With no managed state at all, ready still answers null, and the answer is the last event
// recorded.
TEST(Dispatch, ReadyNeedsOnlyTheCallingWindow) {
  TestWorld env;
  std::vector<std::string> events;
  Answer answer =
      env.call("ready", "{}", nullptr, std::make_shared<RecordingWindow>(&events), &events);
  EXPECT_TRUE(answer.handled);
  EXPECT_TRUE(answer.ok) << answer.payload;
  EXPECT_EQ(answer.payload, "null");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "answer");
}

// Whatever welcomed was before, the saved settings come back with welcomed true and muted
// untouched. The engine gets exactly one reload, and the window closes only after the answer.
TEST(FinishWelcome, SavesReloadsAndClosesAfterTheAnswer) {
  for (bool welcomed : {false, true}) {
    SCOPED_TRACE(welcomed);
    TestWorld env;
    auto& engine = env.start_engine();
    wenu_settings::Settings s = wenu_settings::Settings::defaults();
    s.muted = true;
    s.welcomed = welcomed;
    env.save(s);
    wenu_window::AppState state = env.state();
    std::vector<std::string> events;
    Answer answer = env.call("finish_welcome", "{}", &state,
                             std::make_shared<RecordingWindow>(&events), &events);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.payload, "null");
    EXPECT_EQ(events, (std::vector<std::string>{"answer", "post_close"}));
    s.welcomed = true;
    EXPECT_EQ(env.load(), s);
    EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
  }
}

// With no engine started, the failed reload does not stop the save, the null answer or the close.
TEST(FinishWelcome, ClosesEvenWhenTheEngineIsDown) {
  TestWorld env;
  wenu_window::AppState state = env.state();
  std::vector<std::string> events;
  Answer answer =
      env.call("finish_welcome", "{}", &state, std::make_shared<RecordingWindow>(&events), &events);
  EXPECT_EQ(answer.payload, "null");
  EXPECT_EQ(events, (std::vector<std::string>{"answer", "post_close"}));
  EXPECT_TRUE(env.load().welcomed);
}

// A plain file where the config directory belongs makes the save fail. The error keeps the OS text
// and adds a prefix in the state's language, and there is no post_close and no reload.
TEST(FinishWelcome, AFailedSaveIsToldInTheUsersLanguageAndKeepsTheWindowOpen) {
  struct Case {
    std::string language;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"en", "Not saved: File exists (os error 17)"},
      {"de", "Nicht gespeichert: File exists (os error 17)"},
      {"ja", "保存できませんでした：File exists (os error 17)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TestWorld env;
    auto& engine = env.start_engine();
    fs::create_directories(fs::path(env.dirs().config).parent_path());
    wenu_test::write_script(env.dirs().config, "");  // a file where the directory belongs
    wenu_window::AppState state = env.state(c.language);
    std::vector<std::string> events;
    Answer answer = env.call("finish_welcome", "{}", &state,
                             std::make_shared<RecordingWindow>(&events), &events);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, c.answer);
    EXPECT_EQ(events, std::vector<std::string>{"error"});
    EXPECT_TRUE(engine.commands().empty());
  }
}

struct LinkCase {
  std::string action;
  std::string url;
};

TEST(WebLinks, OpenWithXdgOpenAndLeaveNoChildBehind) {
  std::signal(SIGPIPE, SIG_IGN);  // as start-up does; the opener must not inherit it
  for (const LinkCase& c :
       {LinkCase{"about", WENU_ABOUT_URL}, LinkCase{"author", WENU_AUTHOR_URL}}) {
    SCOPED_TRACE(c.action);
    TestWorld env;
    auto& engine = env.start_engine();
    env.fake_xdg_open();
    Answer answer = env.act(c.action);
    EXPECT_EQ(answer.payload, "null");
    EXPECT_TRUE(wenu_test::no_child_left());
    // The opener may still be running when the answer arrives, so the test waits for its renamed
    // log.
    ASSERT_TRUE(wenu_test::wait_for_file(env.xdg_open_log()));
    auto log = wenu_test::read_file(env.xdg_open_log());
    ASSERT_TRUE(log);
    // Argument count, the one argument, then the opener's ignored-signal mask.
    std::string head = "1\n" + c.url + "\nSigIgn:";
    ASSERT_TRUE(log->starts_with(head)) << *log;
    unsigned long long ignored = std::strtoull(log->c_str() + head.size(), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE is still ignored in the opener";
    EXPECT_FALSE(fs::exists(env.settings_path()));
    EXPECT_TRUE(engine.commands().empty());
  }
  // Restored so later tests in this process run with the default SIGPIPE disposition.
  std::signal(SIGPIPE, SIG_DFL);
}

// With PATH holding only the private bin and no xdg-open in it, the links still answer null and
// leave no child behind.
TEST(WebLinks, AnswerNullWithoutXdgOpen) {
  for (const char* action : {"about", "author"}) {
    SCOPED_TRACE(action);
    TestWorld env;
    env.only_private_path();
    Answer answer = env.act(action);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.payload, "null");
    EXPECT_TRUE(wenu_test::no_child_left());
  }
}

// On success the value goes to stdout and window requests to stderr, one a line. Failures print
// only the error on stderr and exit 1; act without an argument fails the same way as an object
// that lacks action.
TEST(WenuInvoke, PrintsTheValueOrTheErrorAndNamesWindowRequests) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"ready"}, 0, "null\n", "center\nshow\nfocus\n"},
      {{"finish_welcome"}, 0, "null\n", "close\n"},
      {{"act", "{\"action\":\"toggle:muted\"}"}, 0, "null\n", ""},
      {{"act", "{\"action\":\"bogus\"}"}, 1, "", "unknown action: bogus\n"},
      {{"act"}, 1, "", "command act missing required key action\n"},
      {{"Act", "{\"action\":\"toggle:muted\"}"}, 1, "", "command Act not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TestWorld env;
    auto run = env.invoke(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// The child inherits this environment through invoke, so it saves into the test's config directory
// and reaches the test engine through the runtime socket.
TEST(WenuInvoke, ReadsTheDirectoriesFromTheEnvironment) {
  TestWorld env;
  auto& engine = env.start_engine();
  auto run = env.invoke({"finish_welcome"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(env.load().welcomed);
  EXPECT_EQ(engine.commands(), std::vector<std::string>{"reload"});
}

}  // namespace
