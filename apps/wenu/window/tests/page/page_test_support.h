// What the page test files share: the fixture, script helpers and fake timers.
#pragma once

#include "tests/page/page_session.h"

#include "commands/settings_page.h"
#include "settings/settings.h"

#include <brinn/words.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

namespace wenu_page_test {

// The script's value as JSON; a failed evaluation fails the test and gives null.
inline nlohmann::json eval_json(Session& s, const std::string& script) {
  std::string result = s.eval(script);
  if (result.rfind("error: ", 0) == 0) {
    ADD_FAILURE() << script << "\n  -> " << result;
    return nullptr;
  }
  return nlohmann::json::parse(result);
}

// A script expression for the menu row with this title.
inline std::string row_by_title(const std::string& title) {
  return "[...document.querySelectorAll('.brinn-row')].find(r => "
         "r.querySelector('.brinn-row-title').textContent === " +
         js_string(title) + ")";
}

// A script expression for the menu row of this action, found by the title that the
// program's own settings model gives the row.
inline std::string row_by_action(const std::string& action) {
  const wenu_window::SettingsPage page =
      wenu_window::build_settings_page(wenu_settings::load_settings(Session::get().dirs().config),
                                       std::nullopt, {}, brinn::Words::load("wenu", "en"));
  for (const wenu_window::Line& line : page.lines) {
    const auto* row = std::get_if<wenu_window::Row>(&line);
    if (row && row->action == action)
      return row_by_title(row->title);
  }
  ADD_FAILURE() << "no row acts as " << action;
  return "undefined";
}

// A script expression for the welcome preset with this label.
inline std::string preset(const std::string& label) {
  return "[...document.querySelectorAll('.wenu-preset')].find(b => b.textContent === " +
         js_string(label) + ")";
}

// The middle of the element the expression gives, in viewport pixels.
inline nlohmann::json middle(Session& s, const std::string& element) {
  return eval_json(s, "(r => [r.left + r.width / 2, r.top + r.height / 2])((" + element +
                          ").getBoundingClientRect())");
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "no DISPLAY: the window tests need X (Xvfb)";
    session().reset();
  }
  Session& session() { return Session::get(); }

  void save(const wenu_settings::Settings& settings) {
    ASSERT_TRUE(wenu_settings::save_settings(settings, session().dirs().config));
  }
  wenu_settings::Settings stored() { return wenu_settings::load_settings(session().dirs().config); }
};

// Stops the engine and removes the private directories once every test has run.
class FinishSession : public ::testing::Environment {
 public:
  void TearDown() override { Session::finish(); }
};
inline ::testing::Environment* const finish_session =
    ::testing::AddGlobalTestEnvironment(new FinishSession);

// Takes over the page's timers: each setTimeout is recorded in window.timers with its
// delay and runs only when the test calls it; clearTimeout marks it dead.
constexpr const char* kHoldTimers = R"(window.realSetTimeout = window.setTimeout.bind(window);
  window.realClearTimeout = window.clearTimeout.bind(window);
  window.timers = [];
  window.setTimeout = (fn, ms) => { window.timers.push({fn, ms, live: true});
    return 1000000 + window.timers.length - 1; };
  window.clearTimeout = (id) => { const t = window.timers[id - 1000000];
    if (t) t.live = false; else window.realClearTimeout(id); };
  true)";

// Runs the one live held timer of this delay; false when there is none.
inline bool fire_timer(Session& s, int ms) {
  const std::string live =
      "window.timers.filter(t => t.live && t.ms === " + std::to_string(ms) + ")";
  if (!s.wait_for(live + ".length === 1"))
    return false;
  return eval_json(s, "(t => { t.live = false; t.fn(); return true; })(" + live + "[0])") == true;
}

// The engine's status reply for this model state.
inline std::string status_line(const std::string& model, int percent, bool hotkey) {
  nlohmann::json reply = {{"ok", true}, {"model", model}, {"model_percent", percent}};
  if (hotkey)
    reply["hotkey_backend"] = "linux-x11";
  return reply.dump();
}

// The focused control as [class, what it shows]: a row's title, an entry's text, a
// button's text; null when nothing of the page has the focus.
constexpr const char* kActive = R"((a => !a || a === document.body ? null : [a.className,
  a.classList.contains('brinn-row') ? a.querySelector('.brinn-row-title').textContent :
  a.classList.contains('wenu-entry') ? a.querySelector('.wenu-entry-text').textContent :
  a.tagName === 'BUTTON' ? a.textContent : ''])(document.activeElement))";

// Waits until the focused control is `want` (see kActive); reports what had it instead.
inline ::testing::AssertionResult focus_on(Session& s, const nlohmann::json& want) {
  if (s.wait_for("JSON.stringify(" + std::string(kActive) + ") === " + js_string(want.dump())))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "focus on " << s.eval(kActive) << ", not " << want.dump();
}

// Types the ASCII text on the web view, one key press per character.
inline void type_keys(Session& s, const std::string& text) {
  for (char c : text)
    s.press(gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
}

inline nlohmann::json row(const std::string& title) {
  return nlohmann::json::array({"brinn-row", title});
}

}  // namespace wenu_page_test
