// An action that fails, in the real web view: the failure line beside the control that
// was clicked, in the page, in the accessibility tree and in its events, and what was
// kept.
#include "tests/page/page_test_support.h"

#include "settings/settings.h"
#include "tests/support/write_lock_holder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wenu/history.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;
using wenu_test::EngineReply;
namespace fs = std::filesystem;

class FailureTest : public PageTest {
 protected:
  void TearDown() override { Session::get().prefer_dark(false); }

  json eval_json(const std::string& script) { return wenu_page_test::eval_json(session(), script); }

  // Clicks the row with this title with the pointer, as a user does.
  void click_row(const std::string& title) {
    json point = middle(session(), row(title));
    ASSERT_TRUE(point.is_array());
    session().click_at(point[0].get<double>(), point[1].get<double>());
  }

  static std::string row(const std::string& title) { return row_by_title(title); }

  // Every failure line: its text, its role and what is just above it: the title of a
  // row, else the class of the block.
  json failure_lines() {
    return eval_json(R"([...document.querySelectorAll('.brinn-row-error')].map(e => ({
      text: e.textContent, role: e.getAttribute('role'),
      after: (p => p.classList.contains('brinn-row') ?
        p.querySelector('.brinn-row-title').textContent : p.className)(e.previousElementSibling)})))");
  }

  // The live regions of the accessibility tree, as a11y_live_lines.py prints them.
  json live_lines() {
    ChildResult child = run_child(
        {WENU_A11Y_PYTHON, WENU_A11Y_LIVE_SCRIPT, std::to_string(static_cast<long>(::getpid()))});
    EXPECT_TRUE(child.exited && child.status == 0) << child.err;
    return child.exited && child.status == 0 ? json::parse(child.out) : json();
  }
};

TEST_F(FailureTest, ALockedHistoryIsToldUnderKeepHistoryAndKeepsItsRows) {
  Session& s = Session::get();
  ASSERT_TRUE(write_history(s.history_path(), {{"first note", "Notes", 300},
                                               {"second note", "Mail", 200},
                                               {"third note", std::nullopt, 100}}));
  wenu_test::WriteLockHolder writer(HOLD_WRITE_LOCK, s.history_path());
  ASSERT_EQ(writer.first_line(), "held");
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row("Keep history")));
  ASSERT_TRUE(s.show_focused());
  const std::size_t sent = s.engine().commands().size();

  click_row("Keep history");  // the erase waits out the busy timeout
  ASSERT_TRUE(s.wait_for("document.querySelector('.brinn-row-error')"));
  const std::string told = "History not erased: database is locked";
  EXPECT_EQ(failure_lines(),
            json::array({{{"text", told}, {"role", "alert"}, {"after", "Keep history"}}}));
  // Saved as off and the engine told, as before the failure was shown.
  EXPECT_EQ(eval_json(row("Keep history") + ".getAttribute('aria-checked')"), nullptr);
  EXPECT_FALSE(wenu_settings::load_settings(s.dirs().config).keeps_history);
  auto commands = s.engine().commands();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + sent, commands.end()),
            (std::vector<std::string>{"reload", "status"}));

  EXPECT_EQ(live_lines(),
            json::array({{{"role", "notification"}, {"live", "assertive"}, {"text", told}}}));

  ASSERT_TRUE(writer.release());
  wenu::History history(s.history_path());
  auto rows = history.recent(10);
  ASSERT_TRUE(rows) << rows.error();
  std::vector<std::string> texts;
  for (const auto& entry : *rows)
    texts.push_back(entry.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"third note", "second note", "first note"}));

  // The line stays through a visit to the other tab; the next action takes it away.
  ASSERT_EQ(eval_json("document.querySelectorAll('.wenu-tab')[1].click(); true"), true);
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 3"));
  ASSERT_EQ(eval_json("document.querySelectorAll('.wenu-tab')[0].click(); true"), true);
  ASSERT_TRUE(s.wait_for(row("Keep history")));
  EXPECT_EQ(failure_lines().size(), 1u);
  s.clear_calls();
  click_row("Keep history");
  ASSERT_TRUE(s.wait_for_calls(1, "settings"));
  ASSERT_TRUE(s.wait_for(row("Keep history") + ".getAttribute('aria-checked') === 'true'"));
  EXPECT_EQ(failure_lines(), json::array());
}

// Puts a regular file where the configuration directory belongs, so that no save
// can make it (root writes into read-only directories); puts the directory back.
class ConfigBlocked {
 public:
  static constexpr const char* kText = "not a directory\n";
  explicit ConfigBlocked(std::string dir) : dir_(std::move(dir)) {
    fs::remove_all(dir_);
    std::ofstream(dir_) << kText;
  }
  ~ConfigBlocked() {
    std::error_code ec;
    fs::remove(dir_, ec);
    fs::create_directories(dir_, ec);
  }
  // The file in the directory's place, as it was put there.
  bool untouched() const {
    std::ifstream in(dir_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fs::is_regular_file(dir_) && text == kText;
  }

 private:
  std::string dir_;
};

// What the accessibility events put before the user while it listens: one announcement
// a line, as a11y_announcements.py prints them.
class Announcements {
 public:
  Announcements()
      : child_({WENU_A11Y_PYTHON, WENU_A11Y_ANNOUNCEMENTS_SCRIPT,
                std::to_string(static_cast<long>(::getpid()))}) {
    listening_ = child_.read_line() == "listening";
  }
  bool listening() const { return listening_; }
  // The next announcement; null when none came.
  json next() {
    std::optional<std::string> line = child_.read_line();
    return line ? json::parse(*line) : json();
  }
  // Stops listening; the announcements that were not read yet.
  json rest() {
    ChildResult child = child_.finish();
    EXPECT_TRUE(child.exited && child.status == 0) << child.err;
    json out = json::array();
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);)
      out.push_back(json::parse(line));
    return out;
  }

 private:
  RunningChild child_;
  bool listening_ = false;
};

TEST_F(FailureTest, AFailedSaveIsToldBesideItsControlAndAnnouncedEachTime) {
  struct Case {
    std::string name;  // also names the screenshots
    std::vector<std::string_view> args;
    std::string control;  // expression for what the pointer clicks
    int presses;          // each one fails
    std::string after;    // what the line follows: the row's title or the block's class
    std::string kept;     // true while the page shows the setting as it was
    std::string command;  // the call a press makes; after `act` the view is drawn again
  };
  const std::string muted = row_by_action("toggle:muted");
  const std::vector<Case> cases = {
      {"settings",
       {},
       muted,
       1,
       "Mute sounds",
       muted + ".getAttribute('aria-checked') === null",
       "act"},
      {"settings-again",
       {},
       muted,
       2,
       "Mute sounds",
       muted + ".getAttribute('aria-checked') === null",
       "act"},
      {"welcome-preset",
       {"--welcome"},
       preset("Left Alt"),
       1,
       "wenu-presets",
       preset("Left Alt") + ".getAttribute('aria-pressed') === 'false'",
       "act"},
      {"welcome-done",
       {"--welcome"},
       "document.querySelector('.wenu-primary')",
       1,
       "wenu-try-card",
       "true",
       "finish_welcome"},
      {"welcome-later-again",
       {"--welcome"},
       "document.querySelector('.wenu-secondary')",
       2,
       "wenu-try-card",
       "true",
       "finish_welcome"},
  };
  const std::string told = "Not saved: File exists (os error 17)";
  Session& s = Session::get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.reset();
    s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
    ConfigBlocked blocked(s.dirs().config);
    ASSERT_TRUE(s.open_args(c.args));
    ASSERT_TRUE(s.wait_for(c.control));
    ASSERT_TRUE(s.show_focused());
    const std::size_t sent = s.engine().commands().size();

    Announcements announced;
    ASSERT_TRUE(announced.listening());
    for (int press = 1; press <= c.presses; ++press) {
      SCOPED_TRACE("press " + std::to_string(press));
      json point = middle(s, c.control);
      s.click_at(point[0].get<double>(), point[1].get<double>());
      ASSERT_TRUE(s.wait_for_calls(press, c.command));
      EXPECT_EQ(
          announced.next(),
          json({{"event", "add"}, {"role", "notification"}, {"live", "assertive"}, {"text", told}}))
          << "every failure is read out";
    }
    EXPECT_EQ(announced.rest(), json::array()) << "and only once";

    EXPECT_EQ(failure_lines(),
              json::array({{{"text", told}, {"role", "alert"}, {"after", c.after}}}));
    EXPECT_EQ(live_lines(),
              json::array({{{"role", "notification"}, {"live", "assertive"}, {"text", told}}}));
    EXPECT_EQ(eval_json(c.kept), true);
    EXPECT_TRUE(blocked.untouched());
    EXPECT_TRUE(s.window_open());
    auto commands = s.engine().commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + sent, commands.end()),
              std::vector<std::string>(c.command == "act" ? c.presses : 0, "status"))
        << "no reload after a failed save";

    // Readable in both schemes: the error colour, smaller than the row's text.
    struct Scheme {
      bool dark;
      std::string color;
      std::string shot;
    };
    for (const Scheme& scheme :
         {Scheme{false, "rgb(196, 40, 28)", "light"}, Scheme{true, "rgb(255, 105, 97)", "dark"}}) {
      SCOPED_TRACE(scheme.shot);
      s.prefer_dark(scheme.dark);
      ASSERT_TRUE(
          s.wait_for("getComputedStyle(document.querySelector('.brinn-row-error')).color"
                     " === '" +
                     scheme.color + "'"));
      EXPECT_EQ(eval_json("getComputedStyle(document.querySelector('.brinn-row-error')).fontSize"),
                "12px");
      EXPECT_TRUE(s.snapshot(std::string(WENU_SCREENSHOT_DIR) + "/failure-" + c.name + "-" +
                             scheme.shot + ".png"));
    }
    s.prefer_dark(false);
  }
}

TEST_F(FailureTest, AWelcomeFailureStaysThroughTheRepollsUntilTheNextAction) {
  Session& s = Session::get();
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 40, true)));
  auto blocked = std::make_unique<ConfigBlocked>(s.dirs().config);
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for(preset("Left Alt")));
  ASSERT_TRUE(s.show_focused());
  ASSERT_EQ(eval_json(kHoldTimers), true);
  const auto click = [&](const std::string& control) {
    json point = middle(s, control);
    s.click_at(point[0].get<double>(), point[1].get<double>());
  };
  const std::string told = "Not saved: File exists (os error 17)";
  const std::string line = "document.querySelector('.brinn-row-error')";

  click(preset("Left Alt"));
  ASSERT_TRUE(s.wait_for(line));
  ASSERT_EQ(eval_json("window.kept = " + line + "; true"), true);
  for (int poll = 0; poll < 2; ++poll) {
    const std::size_t polls = s.count("welcome");
    ASSERT_TRUE(fire_timer(s, 900));
    ASSERT_TRUE(s.wait_for_calls(polls + 1, "welcome"));
    s.pump(std::chrono::milliseconds(100));
    EXPECT_EQ(failure_lines(),
              json::array({{{"text", told}, {"role", "alert"}, {"after", "wenu-presets"}}}));
    EXPECT_EQ(eval_json("window.kept === " + line), true) << "the same line, not read out again";
  }

  // The next action's failure takes its place.
  click("document.querySelector('.wenu-primary')");
  ASSERT_TRUE(s.wait_for(line + ".previousElementSibling.className === 'wenu-try-card'"));
  EXPECT_EQ(failure_lines(),
            json::array({{{"text", told}, {"role", "alert"}, {"after", "wenu-try-card"}}}));

  // An action that succeeds takes it away.
  blocked.reset();
  click(preset("Left Alt"));
  ASSERT_TRUE(s.wait_for(preset("Left Alt") + ".classList.contains('active')"));
  EXPECT_EQ(failure_lines(), json::array());
  EXPECT_EQ(stored().shortcut.key_code, 58);
  EXPECT_TRUE(s.window_open());
}

}  // namespace
}  // namespace wenu_page_test
