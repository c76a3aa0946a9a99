// A settings action that fails, in the real web view: the failure line under the
// row that was clicked, in the page and in the accessibility tree, and what was kept.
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
#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class FailureTest : public PageTest {
 protected:
  void TearDown() override { Session::get().prefer_dark(false); }

  json eval_json(const std::string& script) { return wenu_page_test::eval_json(session(), script); }

  // Clicks the row with this title with the pointer, as a user does.
  void click_row(const std::string& title) {
    json point = eval_json("(r => [r.left + r.width / 2, r.top + r.height / 2])(" + row(title) +
                           ".getBoundingClientRect())");
    ASSERT_TRUE(point.is_array());
    Session::get().click_at(point[0].get<double>(), point[1].get<double>());
  }

  static std::string row(const std::string& title) { return row_by_title(title); }

  // Every failure line: its text, its role and the title of the row just above it.
  json failure_lines() {
    return eval_json(R"([...document.querySelectorAll('.brinn-row-error')].map(e => ({
      text: e.textContent, role: e.getAttribute('role'),
      after: e.previousElementSibling.querySelector('.brinn-row-title').textContent})))");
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

  ChildResult child = run_child(
      {WENU_A11Y_PYTHON, WENU_A11Y_LIVE_SCRIPT, std::to_string(static_cast<long>(::getpid()))});
  ASSERT_TRUE(child.exited) << child.err;
  ASSERT_EQ(child.status, 0) << child.err;
  json live = json::parse(child.out);
  ASSERT_EQ(live.size(), 1u) << child.out;
  EXPECT_EQ(live[0]["text"], told);
  EXPECT_EQ(live[0]["live"], "assertive");
  EXPECT_EQ(live[0]["role"], "notification");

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
  explicit ConfigBlocked(std::string dir) : dir_(std::move(dir)) {
    fs::remove_all(dir_);
    std::ofstream(dir_) << "not a directory\n";
  }
  ~ConfigBlocked() {
    std::error_code ec;
    fs::remove(dir_, ec);
    fs::create_directories(dir_, ec);
  }

 private:
  std::string dir_;
};

TEST_F(FailureTest, ASettingsDirectoryThatCannotBeMadeIsToldUnderTheRow) {
  Session& s = Session::get();
  ConfigBlocked blocked(s.dirs().config);
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row("Mute sounds")));
  ASSERT_TRUE(s.show_focused());
  const std::size_t sent = s.engine().commands().size();

  click_row("Mute sounds");
  ASSERT_TRUE(s.wait_for("document.querySelector('.brinn-row-error')"));
  EXPECT_EQ(failure_lines(), json::array({{{"text", "Not saved: File exists (os error 17)"},
                                           {"role", "alert"},
                                           {"after", "Mute sounds"}}}));
  EXPECT_EQ(eval_json(row("Mute sounds") + ".getAttribute('aria-checked')"), nullptr);
  auto commands = s.engine().commands();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + sent, commands.end()),
            std::vector<std::string>{"status"})
      << "no reload after a failed save";

  // Readable in both schemes: the error colour, smaller than the row's text.
  struct Scheme {
    bool dark;
    std::string color;
    std::string shot;
  };
  for (const Scheme& scheme : {Scheme{false, "rgb(196, 40, 28)", "failure-light.png"},
                               Scheme{true, "rgb(255, 105, 97)", "failure-dark.png"}}) {
    SCOPED_TRACE(scheme.shot);
    s.prefer_dark(scheme.dark);
    ASSERT_TRUE(
        s.wait_for("getComputedStyle(document.querySelector('.brinn-row-error')).color"
                   " === '" +
                   scheme.color + "'"));
    EXPECT_EQ(eval_json("getComputedStyle(document.querySelector('.brinn-row-error')).fontSize"),
              "12px");
    EXPECT_TRUE(s.snapshot(std::string(WENU_SCREENSHOT_DIR) + "/" + scheme.shot));
  }
}

}  // namespace
}  // namespace wenu_page_test
