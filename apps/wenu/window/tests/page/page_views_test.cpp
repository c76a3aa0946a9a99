// The page in the real web view of the program's window, driven by script.
#include "tests/page/page_test_support.h"

#include "settings/settings.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;
using wenu_test::EngineReply;

// Everything about the drawn menu rows, in order.
constexpr const char* kRowsScript = R"([...document.querySelectorAll('.brinn-row')].map(r => ({
  title: r.querySelector('.brinn-row-title').textContent,
  check: r.querySelector('.brinn-row-check').textContent,
  detail: r.querySelector('.brinn-row-detail') ? r.querySelector('.brinn-row-detail').textContent : null,
  label: r.getAttribute('aria-label'),
  disabled: r.getAttribute('aria-disabled'),
  checked: r.getAttribute('aria-checked'),
  role: r.getAttribute('role')})))";

// Builds a script that clicks the row with this title and then evaluates to true, so eval_json
// gives true on success. When no row has the title, find() gives undefined, the click throws, and
// eval_json records a failure and returns null.
std::string click_row(const std::string& title) {
  return row_by_title(title) + ".click(); true";
}

// Builds a condition that holds only while the titled row carries aria-checked="true". The tests
// poll it with wait_for after a click, because the check mark appears only with the redraw that
// follows the act.
std::string row_checked(const std::string& title) {
  return row_by_title(title) + ".getAttribute('aria-checked') === 'true'";
}

// ---- document and views ----

TEST_F(PageTest, TheQueryChoosesTheView) {
  // One start URL and what its view must draw. The view parameter picks the view, and values the
  // page does not take (other case, empty) fall back to the settings view with its tabs.
  struct Case {
    std::string url;
    // Whether the Settings/History tab bar is drawn; the welcome view has none, so its tab list
    // must come back empty.
    bool tabs;
    std::string selected;  // text of the selected tab
    std::string content;   // a selector the view draws
  };
  const std::vector<Case> cases = {
      {"settings.html", true, "Settings", ".wenu-body .brinn-menu"},
      {"settings.html?view=settings", true, "Settings", ".wenu-body .brinn-menu"},
      {"settings.html?view=history", true, "History", ".wenu-body .wenu-search"},
      {"settings.html?view=Welcome", true, "Settings", ".wenu-body .brinn-menu"},
      {"settings.html?view=", true, "Settings", ".wenu-body .brinn-menu"},
      {"settings.html?view=welcome", false, "", ".wenu-welcome"},
  };
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Each case opens its own window. open() is false when the page never reported ready, and the
    // ASSERT then ends the whole test.
    ASSERT_TRUE(s.open({c.url, 380, 560}));
    // Waits for a selector the view draws before reading the document, so the checks below see the
    // drawn view and not an empty #app.
    EXPECT_TRUE(s.wait_for("document.querySelector('" + c.content + "')"));
    // Reads the document's fixed facts in one evaluation: language, title, charset, each body
    // child as TAG#id:data-page, each tab's text, role, aria-selected and button type, and the tab
    // bar's role (null when there is no nav.wenu-tabs).
    json doc = eval_json(s, R"(({
      lang: document.documentElement.lang, title: document.title,
      charset: document.characterSet,
      body: [...document.body.children].map(e => e.tagName + '#' + e.id + ':' + e.dataset.page),
      tabs: [...document.querySelectorAll('.wenu-tab')].map(t =>
        [t.textContent, t.getAttribute('role'), t.getAttribute('aria-selected'), t.type]),
      tablist: document.querySelector('nav.wenu-tabs') ?
        document.querySelector('nav.wenu-tabs').getAttribute('role') : null}))");
    EXPECT_EQ(doc["lang"], "en");
    EXPECT_EQ(doc["title"], "Wenu");
    EXPECT_EQ(doc["charset"], "UTF-8");
    // Every view lives in a single MAIN#app whose data-page stays "settings", even for the history
    // and welcome views.
    EXPECT_EQ(doc["body"], json::array({"MAIN#app:settings"}));
    if (c.tabs) {
      EXPECT_EQ(doc["tablist"], "tablist");
      json want = json::array();
      for (const char* tab : {"Settings", "History"}) {
        // The expected tab bar: both tabs in fixed order, role tab, type button, and aria-selected
        // "true" only on the tab whose text equals the case's selected text. Comparing the const
        // char* with the std::string compares text, so for view=history this gives Settings
        // "false", History "true".
        want.push_back({tab, "tab", tab == c.selected ? "true" : "false", "button"});
      }
      EXPECT_EQ(doc["tabs"], want);
    } else {
      EXPECT_EQ(doc["tabs"], json::array());
    }
    // Pumps 100 ms after ready, so that a second, late ready call from the same document would be
    // recorded before the count is checked.
    s.pump(std::chrono::milliseconds(100));
    EXPECT_EQ(s.count("ready"), 1u) << "ready once per document";
  }
}

// ---- settings view ----

TEST_F(PageTest, TheMenuShowsRowsAsTheSettingsCommandGivesThem) {
  Session& s = session();
  // Two microphones, with the second one as the default. The expected order below puts the default
  // directly after "System default", ahead of the one given first.
  s.set_sources({{"alsa_input.usb-Blue_Yeti"}, {"alsa_input.pci-Built_in"}},
                "alsa_input.pci-Built_in");
  // A status reply with ok false and an offered update. The first row then reads "Wenu is not
  // running", and the update row shows the offered value as its detail.
  s.engine().set_reply_for("status",
                           EngineReply::line(R"({"ok":false,"update_available":"0.3.0"})"));
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.brinn-row').length > 0"));
  json rows = eval_json(s, kRowsScript);
  // The full number of menu rows with these two sources. Separators are not counted, because
  // kRowsScript collects only .brinn-row elements.
  ASSERT_EQ(rows.size(), 25u + 2u);
  EXPECT_EQ(eval_json(s,
                      "document.querySelectorAll('.brinn-menu > .brinn-separator')"
                      "[0].getAttribute('role')"),
            "separator");
  EXPECT_EQ(eval_json(s, "document.querySelector('.brinn-menu').getAttribute('role')"), "menu");
  // Six separators in the whole document; only the first one directly under the menu is checked
  // for its role.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.brinn-separator').length"), 6);

  struct Want {
    std::string title;
    json detail;
    bool disabled;
    bool checked;
    std::string label;
  };
  // Expected facts per title. The aria-label joins title and detail with ", " when there is a
  // detail. Disabled and checked rows carry "true" in their aria attribute, other rows have no
  // attribute at all. A checked row shows "✓" in its check span.
  const std::vector<Want> wants = {
      {"Wenu is not running", nullptr, true, false, "Wenu is not running"},
      {"Shortcut", "Right Alt", true, false, "Shortcut, Right Alt"},
      {"Right Alt", nullptr, false, true, "Right Alt"},
      {"Left Alt", nullptr, false, false, "Left Alt"},
      {"Confirm before cancelling", "Esc x2", false, true, "Confirm before cancelling, Esc x2"},
      {"Mute sounds", nullptr, false, false, "Mute sounds"},
      {"System default", nullptr, false, true, "System default"},
      {"pci Built in", nullptr, false, false, "pci Built in"},
      {"Check for Updates", "0.3.0", false, false, "Check for Updates, 0.3.0"},
      {"Made by Idrovan", nullptr, false, false, "Made by Idrovan"},
  };
  for (const Want& want : wants) {
    SCOPED_TRACE(want.title);
    json found;
    // Keeps the last row with a matching title, so a later duplicate would win.
    for (const json& row : rows) {
      if (row["title"] == want.title)
        found = row;
    }
    // A missing title ends the whole test here, since ASSERT returns from the test body and not
    // just from this loop iteration.
    ASSERT_FALSE(found.is_null());
    EXPECT_EQ(found["role"], "menuitem");
    EXPECT_EQ(found["detail"], want.detail);
    EXPECT_EQ(found["label"], want.label);
    // A missing attribute reads as null through getAttribute, so an enabled or unchecked row is
    // expected as JSON null, never as "false".
    EXPECT_EQ(found["disabled"], want.disabled ? json("true") : json(nullptr));
    EXPECT_EQ(found["checked"], want.checked ? json("true") : json(nullptr));
    EXPECT_EQ(found["check"], want.checked ? "✓" : "");
  }
  // The default microphone comes first under the heading.
  EXPECT_EQ(rows[21]["title"], "System default");
  // Indices 21 to 23 count among every .brinn-row element, so a row added or removed above the
  // microphones moves these positions.
  EXPECT_EQ(rows[22]["title"], "pci Built in");
  EXPECT_EQ(rows[23]["title"], "usb Blue Yeti");
}

TEST_F(PageTest, AnEmptyDetailGivesNoDetailSpan) {
  Session& s = session();
  // An ok reply whose update_available is empty. The update row then has just its check and title
  // spans (two in all), and its label is the bare title. Because ok is true, the idle status row
  // replaces "not running".
  s.engine().set_reply_for("status", EngineReply::line(R"({"ok":true,"update_available":""})"));
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Check for Updates")));
  json row =
      eval_json(s, "(r => [r.querySelectorAll('span').length, r.getAttribute('aria-label')])(" +
                       row_by_title("Check for Updates") + ")");
  EXPECT_EQ(row, json::array({2, "Check for Updates"}));
  // Checks that the idle status row exists: row_by_title gives undefined when no row matches, and
  // undefined !== undefined is false.
  EXPECT_EQ(eval_json(s, row_by_title("Wenu · idle (ready)") + " !== undefined"), true);
}

TEST_F(PageTest, DisabledRowsIgnoreClicks) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Indicator")));
  // Clicks each heading row. The click script still evaluates to true because the rows exist, but
  // the page must not act on them.
  for (const char* title : {"Shortcut", "Indicator", "Microphone"}) {
    EXPECT_EQ(eval_json(s, click_row(title)), true);
  }
  // Every disabled row is drawn in rgb(176, 176, 181), the light disabled token #b0b0b5 (0xb0 =
  // 176, 0xb5 = 181). Four rows are disabled, one more than the three clicked.
  EXPECT_EQ(eval_json(s,
                      "[...document.querySelectorAll('.brinn-row')]"
                      ".filter(r => r.getAttribute('aria-disabled') === 'true').map(r =>"
                      " getComputedStyle(r).color)"),
            json::array({"rgb(176, 176, 181)", "rgb(176, 176, 181)", "rgb(176, 176, 181)",
                         "rgb(176, 176, 181)"}));
  // Gives any act or redraw set off by the clicks 300 ms to arrive before the calls are counted.
  s.pump(std::chrono::milliseconds(300));
  EXPECT_EQ(s.count("act"), 0u);
  // The single settings call is the first drawing; a second one would mean a click redrew the
  // menu.
  EXPECT_EQ(s.count("settings"), 1u) << "no redraw";
  // Without an act nothing is saved, so the settings file removed by reset() is still absent.
  EXPECT_FALSE(std::filesystem::exists(s.settings_path()));
}

TEST_F(PageTest, ClickingARowChangesTheSettingsFileAndRedraws) {
  struct Case {
    std::string title;
    std::string action;
    // Reads the saved settings and says whether the clicked choice took effect there.
    std::function<bool(const wenu_settings::Settings&)> stored;
  };
  using wenu_settings::Settings;
  const std::vector<Case> cases = {
      {"Mute sounds", "toggle:muted", [](const Settings& v) { return v.muted; }},
      {"Press Return after typing", "toggle:submits", [](const Settings& v) { return v.submits; }},
      {"Tap to start and stop", "mode:tap",
       [](const Settings& v) { return v.shortcut_mode == "tap"; }},
      {"Top right", "pill:top-right", [](const Settings& v) { return v.pill == "top-right"; }},
      {"Left Ctrl", "shortcut:left-ctrl",
       [](const Settings& v) {
         // The Left Ctrl row must store a modifier shortcut with exactly this key code. The preset
         // test below expects 62 for Right Ctrl.
         return v.shortcut.kind == "modifier" && v.shortcut.key_code == 59;
       }},
      {"usb Blue Yeti", "mic:alsa_input.usb-Blue_Yeti",
       [](const Settings& v) { return v.mic == "alsa_input.usb-Blue_Yeti"; }},
  };
  Session& s = session();
  // One non-default microphone, so that its row starts unchecked and the click has something to
  // check.
  s.set_sources({{"alsa_input.usb-Blue_Yeti"}}, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::error_code ec;
    // Removes the file left by the previous case, so every row starts from the defaults and begins
    // unchecked. The error_code keeps a missing file from throwing.
    std::filesystem::remove(s.settings_path(), ec);
    ASSERT_TRUE(s.open_args({}));
    ASSERT_TRUE(s.wait_for(row_by_title(c.title)));
    // The engine's command count before the click, so that the search for "reload" below looks
    // only at commands sent after it.
    const std::size_t reloads = s.engine().commands().size();
    EXPECT_FALSE(eval_json(s, row_checked(c.title)).get<bool>());
    EXPECT_EQ(eval_json(s, click_row(c.title)), true);
    ASSERT_TRUE(s.wait_for(row_checked(c.title)));
    ASSERT_EQ(s.count("act"), 1u);
    // The act comes just before the redraw's settings call, so it is second to last. Its args are
    // the JSON text {"action": "..."}, matched by dumping the same object.
    EXPECT_EQ(s.calls()[s.calls().size() - 2].args, json({{"action", c.action}}).dump());
    EXPECT_EQ(s.calls().back().command, "settings");
    EXPECT_TRUE(c.stored(stored()));
    auto sent = s.engine().commands();
    ASSERT_GT(sent.size(), reloads);
    // A saved change makes the program tell the engine to reload: "reload" must appear among the
    // commands sent since the click.
    EXPECT_NE(std::find(sent.begin() + reloads, sent.end(), "reload"), sent.end());
  }
}

TEST_F(PageTest, TwoQuickClicksOnAToggleSendTwoActsAndEndWhereTheyStarted) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Paragraphs")));
  EXPECT_TRUE(eval_json(s, row_checked("Paragraphs")).get<bool>());
  // Both clicks run in one script turn, before the first act is answered, so the page cannot
  // redraw between them.
  EXPECT_EQ(eval_json(s, "(r => { r.click(); r.click(); return true; })(" +
                             row_by_title("Paragraphs") + ")"),
            true);
  // Three settings calls: the first drawing plus one redraw per act.
  ASSERT_TRUE(s.wait_for_calls(3, "settings"));  // the first drawing and one per act
  // Pumps a little longer, so that any call beyond the expected six would show in the order below.
  s.pump(std::chrono::milliseconds(200));
  std::vector<std::string> order;
  for (const Call& call : s.calls())
    order.push_back(call.command);
  // Both acts go out before either redraw, and each act still gets its own redraw. Two toggles of
  // the default-on Paragraphs leave it on, yet the file has been written.
  EXPECT_EQ(order,
            (std::vector<std::string>{"settings", "ready", "act", "act", "settings", "settings"}));
  EXPECT_TRUE(stored().paragraphs);
  EXPECT_TRUE(std::filesystem::exists(s.settings_path()));
  ASSERT_TRUE(s.wait_for(row_checked("Paragraphs")));
}

// ---- history view ----

constexpr const char* kEntriesScript = R"([...document.querySelectorAll('.wenu-entry')].map(e => ({
  text: e.querySelector('.wenu-entry-text').textContent,
  meta: [...e.querySelectorAll('.wenu-entry-meta span')].map(s => s.textContent),
  elements: e.querySelectorAll('*').length,
  type: e.type})))";

TEST_F(PageTest, HistoryEntriesShowTheirTextAsText) {
  Session& s = session();
  // Markup with an image whose error handler would change document.title. Drawn as text, the title
  // stays "Wenu" and no img or b element appears in the list.
  const std::string markup = "<b>bold</b> & <img src=x onerror=\"document.title='owned'\">";
  // Rows oldest first, aged in seconds: 7200 s shows as "2h", 300 s as "5m" and 5 s as "now". The
  // view lists them newest first.
  ASSERT_TRUE(write_history(s.history_path(), {{"line one\nline two", std::nullopt, 7200},
                                               {markup, "Firefox", 300},
                                               {"just now", "kitty", 5}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 3"));
  json entries = eval_json(s, kEntriesScript);
  // Each entry is a button with four elements inside. A row without an app shows an empty first
  // meta span.
  json want = json::array({
      {{"text", "just now"}, {"meta", {"kitty", "now"}}, {"elements", 4}, {"type", "button"}},
      {{"text", markup}, {"meta", {"Firefox", "5m"}}, {"elements", 4}, {"type", "button"}},
      {{"text", "line one\nline two"}, {"meta", {"", "2h"}}, {"elements", 4}, {"type", "button"}},
  });
  EXPECT_EQ(entries, want);
  EXPECT_EQ(eval_json(s, "document.title"), "Wenu");
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-history img, .wenu-history b').length"),
            0);
  json search = eval_json(s, R"((i => [i.type, i.getAttribute('role'), i.placeholder, i.value,
      document.activeElement === i])(document.querySelector('.wenu-search-wrap > .wenu-search')))");
  // The search box is a text input with the searchbox role and placeholder "Search". It is empty
  // and already holds the focus when the history view opens.
  EXPECT_EQ(search, json::array({"text", "searchbox", "Search", "", true}));
}

TEST_F(PageTest, AnEmptyHistorySaysSo) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-history')"));
  EXPECT_EQ(eval_json(s,
                      "[...document.querySelector('.wenu-history').children].map(e => "
                      "[e.className, e.textContent])"),
            json::array({json::array({"wenu-empty", "No dictations yet"})}));
  // Reading an empty history must not create the database file.
  EXPECT_FALSE(std::filesystem::exists(s.history_path()));
}

// Builds a script that types into the element by appending one code point at a time (the spread
// splits by code point) and firing a bubbling input event after each. The page sees the value
// changed directly, with no key events; for "pear" that is four inputs.
std::string type_into(const std::string& selector, const std::string& text) {
  // One input event per character, as typing makes them.
  return "(el => { for (const c of [..." + js_string(text) +
         "]) { el.value += c; el.dispatchEvent(new InputEvent('input', {bubbles: true})); } "
         "return true; })(document.querySelector('" +
         selector + "'))";
}

TEST_F(PageTest, EveryKeystrokeSearchesAndTheTextSurvivesATabSwitch) {
  Session& s = session();
  // Ages 60, 30 and 10 s: "pearl barley" is the newest, so it lists first among the two rows that
  // match "pear".
  ASSERT_TRUE(write_history(s.history_path(), {{"apple pie", "Notes", 60},
                                               {"pear tart", "Notes", 30},
                                               {"pearl barley", std::nullopt, 10}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 3"));
  // Drops the calls of the first drawing, so that only the searches caused by typing are recorded.
  s.clear_calls();
  EXPECT_EQ(eval_json(s, type_into(".wenu-search", "pear")), true);
  // One history call per input event, each carrying the whole text so far as its query.
  ASSERT_TRUE(s.wait_for_calls(4, "history"));
  std::vector<std::string> queries;
  for (const Call& call : s.calls())
    queries.push_back(json::parse(call.args)["query"]);
  EXPECT_EQ(queries, (std::vector<std::string>{R"(p)", "pe", "pea", "pear"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));

  // Switching to Settings and back to History draws the history view again. The query text, the
  // focus on the search box and the filtered list survive, and the redraw searches again with
  // "pear".
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-tab')[0].click(); true"), true);
  ASSERT_TRUE(s.wait_for("document.querySelector('.brinn-menu')"));
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-tab')[1].click(); true"), true);
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-search')"));
  json back = eval_json(s, R"((i => [i.value, document.activeElement === i,
      [...document.querySelectorAll('.wenu-entry-text')].map(t => t.textContent)])
      (document.querySelector('.wenu-search')))");
  EXPECT_EQ(back, json::array({"pear", true, json::array({"pearl barley", "pear tart"})}));
  EXPECT_EQ(json::parse(s.calls().back().args)["query"], "pear");
  // A click on the tab already selected does nothing.
  const std::size_t calls = s.calls().size();
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-tab')[1].click(); true"), true);
  s.pump(std::chrono::milliseconds(200));
  // Not a single call follows, not even a redraw.
  EXPECT_EQ(s.calls().size(), calls);
}

// A query cut inside a surrogate pair reaches the history command with U+FFFD in place of the
// lone half, and searches for it: a text holding U+FFFD there matches, one without it does not.
TEST_F(PageTest, AQueryWithALoneSurrogateSearchesForTheReplacementCharacter) {
  Session& s = session();
  // The cut text holds U+FFFD between 日 and 本; the whole text holds 日本 with nothing between.
  const std::string cut = "cut \xE6\x97\xA5\xEF\xBF\xBD\xE6\x9C\xAC here";  // 日, U+FFFD, 本
  const std::string whole = "\xE6\x97\xA5\xE6\x9C\xAC";                     // 日本
  ASSERT_TRUE(write_history(s.history_path(), {{cut, "Notes", 60}, {whole, "Notes", 30}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  // Sends a history command straight through the page's message handler, bypassing the search box.
  // The query is a JavaScript literal, so lone surrogates can be written. The answer is parsed
  // without exceptions: a failed evaluation gives a discarded value, which fails the comparison.
  auto texts = [&](const std::string& query) {
    std::string answer = s.eval_async(
        "const items = await window.webkit.messageHandlers.wenu.postMessage("
        "{command: 'history', args: {query: " +
        query + "}}); return items.map(i => i.text);");
    return json::parse(answer, nullptr, false);
  };
  // U+FFFD itself after 日 finds the cut text only, never the whole one.
  ASSERT_EQ(texts(R"('\u65e5\ufffd')"), json::array({cut}));
  for (const char* query :
       {R"('\u65e5\ud800')", R"('\u65e5\udbff')", R"(' \udc00\u672c ')", R"('\ud83d\u672c')"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(texts(query), json::array({cut}));
  }
}

// Runs every live held timer, oldest first, as if its time had come; the timers they
// start stay held. The answer is how many ran.
constexpr const char* kRunTimers = R"((() => { const due = window.timers.filter(t => t.live);
  due.forEach(t => { t.live = false; t.fn(); }); return due.length; })())";

// Gives -1 when the evaluation failed and eval_json returned null, for example when kHoldTimers
// was never installed and window.timers is undefined.
int run_timers(Session& s) {
  json ran = eval_json(s, kRunTimers);
  return ran.is_number() ? ran.get<int>() : -1;
}

// True while at least one held timer has neither run nor been cleared.
constexpr const char* kTimerHeld = "window.timers.some(t => t.live)";

// Holds the page's timers and waits until the welcome poll under way has left its
// next one with the test.
bool hold_polls(Session& s) {
  // The poll under way when the timers are taken over sets its next timer through the replaced
  // setTimeout. Waiting for a live timer makes sure that timer is held before the test starts
  // stepping through polls.
  return eval_json(s, kHoldTimers) == true && s.wait_for(kTimerHeld);
}

// Makes the next welcome poll now: waits until the drawing has left its timer with
// the test, then runs that one timer.
bool next_poll(Session& s) {
  // False unless exactly one live timer ran, so a drawing that left two pending timers is caught
  // here.
  return s.wait_for(kTimerHeld) && run_timers(s) == 1;
}

TEST_F(PageTest, TheCopiedMarkMovesToASecondEntryAndClearsOnce) {
  Session& s = session();
  // The ids follow the given order: ids[0] is "first words", ids[1] is "second words". The view
  // lists "second words" first, since it is newer.
  auto ids =
      write_history(s.history_path(), {{"first words", "Mail", 120}, {"second words", "Chat", 60}});
  ASSERT_TRUE(ids);
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  // Record which entry shows the mark after every redraw of the list.
  ASSERT_EQ(eval_json(s, R"(window.marks = [];
    new MutationObserver(() => window.marks.push([...document.querySelectorAll(
      '.wenu-entry-meta span:first-child')].map(m => m.textContent).join('|')))
      .observe(document.querySelector('.wenu-history'),
        {childList: true, subtree: true, characterData: true}); true)"),
            true);
  // The timers are held, so the 1.2 s timers that clear the mark cannot run while the two clicks
  // are made.
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
  // The second click comes as soon as the first copy shows, before its timer.
  std::string clicked = s.eval_async(R"(
    const entries = () => document.querySelectorAll('.wenu-entry');
    const marked = (i) => entries()[i].querySelector('.wenu-entry-meta span').textContent === 'COPIED';
    const until = async (f) => { while (!f()) await new Promise(r => window.realSetTimeout(r, 5)); };
    entries()[1].click();
    await until(() => marked(1));
    entries()[0].click();
    await until(() => marked(0));
    return [...window.marks];)");
  // Two redraws are recorded. First entries()[1], "first words" from Mail, shows COPIED; then
  // entries()[0] takes the mark and the Mail entry shows its app again. The until helper polls
  // with the real timer because setTimeout is held.
  EXPECT_EQ(json::parse(clicked), json::array({"Chat|COPIED", "COPIED|Mail"}));
  // The second copy's text is the one left on the clipboard.
  EXPECT_EQ(s.clipboard_text(), "second words");
  EXPECT_GE(run_timers(s), 2) << "both 1.2 s timers, the first copy's first";
  // Running the two clear timers must draw the list at least once more.
  ASSERT_TRUE(s.wait_for("window.marks.length >= 3"));
  // Runs any timers those started as well, so that the final list of marks is complete before it
  // is compared.
  run_timers(s);  // and whatever they started
  s.pump(std::chrono::milliseconds(200));
  EXPECT_EQ(eval_json(s, "window.marks"), json::array({"Chat|COPIED", "COPIED|Mail", "Chat|Mail"}))
      << "the first copy's timer leaves the moved mark alone";
  std::vector<std::string> copies;
  // Each copy_history call carries {"id": n}, in click order: ids[0] for the first click, then
  // ids[1].
  for (const Call& call : s.calls()) {
    if (call.command == "copy_history")
      copies.push_back(call.args);
  }
  EXPECT_EQ(copies, (std::vector<std::string>{json({{"id", (*ids)[0]}}).dump(),
                                              json({{"id", (*ids)[1]}}).dump()}));
}

TEST_F(PageTest, AFailedCopyShowsNoMark) {
  Session& s = session();
  // A single row; its files are removed after the drawing, so the copy command finds nothing to
  // copy.
  auto ids = write_history(s.history_path(), {{"gone soon", "Mail", 120}});
  ASSERT_TRUE(ids);
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 1"));
  std::error_code ec;
  // Removes the database together with its -wal and -shm side files, which SQLite keeps beside it.
  // Errors for absent files are ignored.
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(s.history_path() + suffix, ec);
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-entry').click(); true"), true);
  ASSERT_TRUE(s.wait_for_calls(1, "copy_history"));
  s.pump(std::chrono::milliseconds(200));
  // After a failed copy the meta span still shows the app name, not COPIED.
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-entry-meta span').textContent"), "Mail");
}

TEST_F(PageTest, EachCopyClearsOnlyItsOwnMark) {
  Session& s = session();
  ASSERT_TRUE(write_history(s.history_path(),
                            {{"first words", "Mail", 120}, {"second words", "Chat", 60}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  // Holds the timers so the two 1200 ms clears stay pending until the script runs them by hand.
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
  std::string steps = s.eval_async(R"(
    const entries = () => document.querySelectorAll('.wenu-entry');
    const marks = () => [...document.querySelectorAll('.wenu-entry-meta span:first-child')]
      .map(m => m.textContent).join('|');
    const until = async (f) => { while (!f()) await new Promise(r => window.realSetTimeout(r, 5)); };
    const out = [];
    entries()[1].click();
    await until(() => marks() === 'Chat|COPIED');
    entries()[0].click();
    await until(() => marks() === 'COPIED|Mail');
    out.push(window.timers.map(t => t.ms));
    window.timers[0].fn();
    out.push(marks());
    window.timers[1].fn();
    out.push(marks());
    return out;)");
  // Both copies set 1200 ms timers. Running the first copy's timer leaves the mark that has moved
  // to the other entry; only the second copy's timer clears it.
  EXPECT_EQ(json::parse(steps),
            json::array({json::array({1200, 1200}), "COPIED|Mail", "Chat|Mail"}))
      << "the first copy's timer leaves the moved mark; the second clears it";
}

// ---- welcome view ----

constexpr const char* kProgressScript = R"((f => f ? f.style.width : null)
    (document.querySelector('.wenu-check-row .wenu-progress-fill')))";

TEST_F(PageTest, TheProgressWidthStaysWithinItsLimitsAndGoesWhenReady) {
  Session& s = session();
  // The first drawing shows a download at 0 %, so the page keeps polling and hold_polls finds its
  // timer.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 0, false)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(hold_polls(s));
  struct Case {
    std::string model;
    int percent;
    json width;
  };
  // The bar width is clamped: 0, 5 and 6 all give 6 %, 7 gives 7 %, 255 gives 100 %. Loading shows
  // its percent. Ready removes the bar, so the script's null is expected.
  const std::vector<Case> cases = {
      {"downloading", 0, "6%"},     {"downloading", 5, "6%"},   {"downloading", 6, "6%"},
      {"downloading", 7, "7%"},     {"downloading", 42, "42%"}, {"downloading", 100, "100%"},
      {"downloading", 255, "100%"}, {"loading", 80, "80%"},     {"ready", 50, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " " + std::to_string(c.percent));
    // The new status is set before the poll runs, so the drawing that poll makes shows it.
    s.engine().set_reply_for("status", EngineReply::line(status_line(c.model, c.percent, false)));
    // The page polls again while something is not ready and shows the new state.
    ASSERT_TRUE(next_poll(s));
    std::string detail = c.model == "ready" ? "Ready, offline." : "";
    // While downloading, the detail text ends with the unclamped percent: "(255%)" beside a 100 %
    // bar, or "(0%)" beside a 6 % one.
    ASSERT_TRUE(s.wait_for(std::string(kProgressScript) + " === " + c.width.dump() +
                           (c.model == "downloading"
                                ? " && document.querySelector('.wenu-check-detail').textContent"
                                  ".endsWith('(" +
                                      std::to_string(c.percent) + "%)')"
                                : "")));
  }
  // Once the model is ready, no progress track is left in the page.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-progress-track').length"), 0);
}

TEST_F(PageTest, TheWelcomeViewPollsUntilBothChecksAreReady) {
  Session& s = session();
  s.set_sources({{"alsa_input.usb-Blue_Yeti"}}, "");
  // The model is ready but the reply names no hotkey backend, so the shortcut check stays pending
  // and the page goes on polling.
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, false)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(hold_polls(s));
  ASSERT_TRUE(next_poll(s));
  ASSERT_TRUE(s.wait_for_calls(3, "welcome")) << "the shortcut is not ready: it polls";
  json dots = eval_json(s,
                        "[...document.querySelectorAll('.wenu-dot')].map(d => [d.className, "
                        "d.textContent])");
  // The first two checks show ready with ✓, the shortcut check shows pending with •.
  EXPECT_EQ(dots,
            json::array({json::array({"wenu-dot ready", "✓"}), json::array({"wenu-dot ready", "✓"}),
                         json::array({"wenu-dot pending", "•"})}));
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
  ASSERT_TRUE(next_poll(s));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-dot.ready').length === 3"));
  // With the backend reported, the shortcut detail names the default Right Alt and the linux-x11
  // backend as "X11".
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-check-detail')[2].textContent"),
            "Right Alt · X11");
  const std::size_t polls = s.count("welcome");
  // The all-ready drawing set no timer, so there is no live one to run.
  EXPECT_EQ(run_timers(s), 0) << "no poll is pending";
  s.pump(std::chrono::milliseconds(200));
  EXPECT_EQ(s.count("welcome"), polls) << "polling stops once both checks are ready";
}

TEST_F(PageTest, TheTryBoxTakesTheFocusWhenTheModelIsReady) {
  struct Case {
    std::string model;
    bool focused;
  };
  // Only a ready model makes the drawing focus the try box; at 30 % loading or downloading the box
  // stays unfocused.
  const std::vector<Case> cases = {{"ready", true}, {"loading", false}, {"downloading", false}};
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    s.engine().set_reply_for("status", EngineReply::line(status_line(c.model, 30, true)));
    ASSERT_TRUE(s.open_args({"--welcome"}));
    ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-try-box')"));
    EXPECT_EQ(eval_json(s, "document.activeElement === document.querySelector('.wenu-try-box')"),
              c.focused);
  }
}

TEST_F(PageTest, EachWelcomeDrawingKeepsOneRepollTimer) {
  Session& s = session();
  // A download in progress keeps the welcome view polling.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 10, true)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-preset')"));
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
  // The poll already under way draws once more and leaves its timer with the test.
  ASSERT_TRUE(s.wait_for("window.timers.length === 1"));
  // Each held timer as [delay, live]; every repoll waits 900 ms.
  const std::string timers = "window.timers.map(t => [t.ms, t.live])";
  EXPECT_EQ(eval_json(s, timers), json::array({json::array({900, true})}));

  // A preset's redraw cancels the pending timer and starts one of its own.
  s.clear_calls();
  // A preset click sends an act and then a welcome redraw. The redraw clears the pending timer,
  // which the replaced clearTimeout marks dead, and leaves one new live timer.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-preset')[1].click(); true"), true);
  ASSERT_TRUE(s.wait_for("window.timers.length === 2"));
  EXPECT_EQ(eval_json(s, timers),
            json::array({json::array({900, false}), json::array({900, true})}));
  std::vector<std::string> order;
  for (const Call& call : s.calls())
    order.push_back(call.command);
  EXPECT_EQ(order, (std::vector<std::string>{"act", "welcome"}));

  // Once both checks are ready the drawing starts no timer.
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
  // Runs the live timer directly. The all-ready drawing starts no timer, so the count stays at
  // two.
  EXPECT_EQ(eval_json(s, "window.timers[1].fn(); true"), true);
  ASSERT_TRUE(
      s.wait_for("document.querySelector('.wenu-check-detail').textContent === 'Ready, offline.'"));
  EXPECT_EQ(eval_json(s, "window.timers.length"), 2);

  // A failed poll ends the polling too.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 20, true)));
  // With a download again, the preset's redraw starts a third timer.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-preset')[0].click(); true"), true);
  ASSERT_TRUE(s.wait_for("window.timers.length === 3"));
  // From here on the welcome command fails; the poll that timer starts still calls it once.
  s.fail_command("welcome");
  const std::size_t polls = s.count("welcome");
  EXPECT_EQ(eval_json(s, "window.timers[2].fn(); true"), true);
  ASSERT_TRUE(s.wait_for_calls(polls + 1, "welcome"));
  s.pump(std::chrono::milliseconds(200));
  // The failed poll starts no timer, so there are still three.
  EXPECT_EQ(eval_json(s, "window.timers.length"), 3);
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-check-detail').textContent"),
            "Downloading voice model… (20%)")
      << "the failed poll leaves the last drawing";
}

TEST_F(PageTest, APresetClickStoresTheShortcutAndRedraws) {
  Session& s = session();
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-preset')"));
  json presets = eval_json(s,
                           "[...document.querySelectorAll('.wenu-presets > button')].map(b => "
                           "[b.textContent, b.className, b.type])");
  // Right Alt is the active preset by default, and all four are plain buttons.
  EXPECT_EQ(presets, json::array({json::array({"Right Alt", "wenu-preset active", "button"}),
                                  json::array({"Left Alt", "wenu-preset", "button"}),
                                  json::array({"Right Ctrl", "wenu-preset", "button"}),
                                  json::array({"Left Ctrl", "wenu-preset", "button"})}));
  // Index 2 is Right Ctrl.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.wenu-preset')[2].click(); true"), true);
  ASSERT_TRUE(
      s.wait_for("document.querySelector('.wenu-preset.active').textContent === "
                 "'Right Ctrl'"));
  // The click stores the preset's key code; the Left Ctrl row above stores 59.
  EXPECT_EQ(stored().shortcut.key_code, 62);
  // The try box's placeholder names the chosen key.
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-try-box').placeholder"),
            "Hold Right Ctrl to talk, or tap it to start and stop");
}

TEST_F(PageTest, TheTryItBoxCheersOnlyForRealText) {
  Session& s = session();
  // While downloading, the box does not take the focus by itself, so the test focuses it before
  // typing.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 10, false)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-try-box')"));
  const std::string state = R"([document.querySelector('.wenu-try-label').textContent,
      document.querySelector('.wenu-primary').className,
      document.querySelector('.wenu-try-box').value])";
  EXPECT_EQ(eval_json(s, state), json::array({"Try it", "wenu-primary", ""}));
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-try-box').focus(); true"), true);
  // Whitespace-only text does not count: the label and button stay as they were.
  EXPECT_EQ(eval_json(s, type_into(".wenu-try-box", " \n ")), true);
  EXPECT_EQ(eval_json(s, state), json::array({"Try it", "wenu-primary", " \n "}));
  // "hi" after the whitespace makes the text non-blank, so the label changes and the primary
  // button gains the cheered class.
  EXPECT_EQ(eval_json(s, type_into(".wenu-try-box", "hi")), true);
  EXPECT_EQ(eval_json(s, state),
            json::array({"✓ You're all set!", "wenu-primary cheered", " \n hi"}));
  // The next poll updates the view in place; the box, its text, focus and caret stay.
  EXPECT_EQ(eval_json(s,
                      "document.querySelector('.wenu-try-box').setSelectionRange(2, 2); "
                      "window.oldBox = document.querySelector('.wenu-try-box'); true"),
            true);
  // A new microphone changes what the next poll draws. The status is downloading and the timers
  // are not held here, so the page's own 900 ms polling picks it up.
  s.set_sources({{"alsa_input.usb-Mic_1"}}, "");
  ASSERT_TRUE(
      s.wait_for("document.querySelectorAll('.wenu-check-detail')[1].textContent === 'usb Mic 1'"));
  // The box is the same element object: the drawing updated it in place instead of replacing it.
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-try-box') === window.oldBox"), true);
  EXPECT_EQ(eval_json(s, state),
            json::array({"✓ You're all set!", "wenu-primary cheered", " \n hi"}));
  // The focus and the caret at offset 2 survive the in-place update.
  EXPECT_EQ(eval_json(s,
                      "(b => [document.activeElement === b, b.selectionStart])"
                      "(document.querySelector('.wenu-try-box'))"),
            json::array({true, 2}));
}

TEST_F(PageTest, LaterAndDoneFinishTheWelcomeAndCloseTheWindow) {
  Session& s = session();
  // Later (.wenu-secondary) first, then Done (.wenu-primary); both must finish the welcome.
  for (const char* button : {".wenu-secondary", ".wenu-primary"}) {
    SCOPED_TRACE(button);
    std::error_code ec;
    // Removing the settings resets welcomed to false before each button is tried.
    std::filesystem::remove(s.settings_path(), ec);
    ASSERT_TRUE(s.open_args({"--welcome"}));
    ASSERT_TRUE(s.wait_for(std::string("document.querySelector('") + button + "')"));
    EXPECT_FALSE(stored().welcomed);
    EXPECT_EQ(eval_json(s, std::string("document.querySelector('") + button + "').click(); true"),
              true);
    ASSERT_TRUE(s.wait_for_calls(1, "finish_welcome"));
    s.pump(std::chrono::milliseconds(50));
    // Up to 200 more pumps of 50 ms, about 10 s, for the window to close after finish_welcome.
    for (int i = 0; i < 200 && s.window_open(); ++i)
      s.pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(s.window_open());
    // finish_welcome has stored welcomed in the settings file.
    EXPECT_TRUE(stored().welcomed);
  }
}

// ---- failed commands ----

TEST_F(PageTest, AFailedFirstDrawingLeavesThePageEmptyAndStillCallsReady) {
  struct Case {
    std::vector<std::string_view> args;
    std::string failing;
  };
  // The history view is also left empty when the settings command fails, so its first drawing
  // needs that command too.
  const std::vector<Case> cases = {{{}, "settings"},
                                   {{"--history"}, "settings"},
                                   {{"--history"}, "history"},
                                   {{"--welcome"}, "welcome"}};
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing + (c.args.empty() ? "" : " " + std::string(c.args[0])));
    // Resets for each case: SetUp resets only once per test, and a failing command stays until
    // reset().
    s.reset();
    s.fail_command(c.failing);
    ASSERT_TRUE(s.open_args(c.args)) << "ready comes after a failed drawing";
    s.pump(std::chrono::milliseconds(100));
    // #app has no child nodes at all after the failed drawing.
    EXPECT_EQ(eval_json(s, "document.getElementById('app').childNodes.length"), 0);
    EXPECT_EQ(s.count("ready"), 1u);
  }
}

TEST_F(PageTest, AFailedActIsFollowedByARedraw) {
  struct Case {
    std::vector<std::string_view> args;
    std::string drawn;
    std::string click;
    std::string redraw;
  };
  const std::vector<Case> cases = {
      {{}, row_by_title("Mute sounds"), click_row("Mute sounds"), "settings"},
      {{"--welcome"},
       "document.querySelector('.wenu-preset')",
       "document.querySelectorAll('.wenu-preset')[2].click(); true",
       "welcome"},
  };
  Session& s = session();
  // Model ready with a hotkey: both welcome checks are ready, so no poll adds welcome calls that
  // would disturb the order checked below.
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
  // Every act fails, in both cases; nothing resets the failure between them.
  s.fail_command("act");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redraw);
    ASSERT_TRUE(s.open_args(c.args));
    ASSERT_TRUE(s.wait_for(c.drawn));
    s.clear_calls();
    EXPECT_EQ(eval_json(s, c.click), true);
    ASSERT_TRUE(s.wait_for_calls(1, c.redraw));
    s.pump(std::chrono::milliseconds(100));
    std::vector<std::string> order;
    for (const Call& call : s.calls())
      order.push_back(call.command);
    // The failed act is still followed by a redraw of its own view, and nothing is saved to the
    // settings file.
    EXPECT_EQ(order, (std::vector<std::string>{"act", c.redraw}));
    EXPECT_FALSE(std::filesystem::exists(s.settings_path()));
  }
}

TEST_F(PageTest, TheTokensFollowTheDesktopSchemeAndTheThemeAttribute) {
  const std::vector<std::string> names = {
      "bg", "menu", "text", "detail", "disabled", "separator", "accent", "on-accent", "row-height"};
  // The light token values, read back exactly as the page's computed style gives them.
  const std::vector<std::string> light = {"#f5f4f7",   "#f6f6f8eb", "#1d1d1f", "#6e6e73", "#b0b0b5",
                                          "#0000001a", "#2f7cf6",   "#fff",    "22px"};
  const std::vector<std::string> dark = {"#1c1b1f",   "#28282ceb", "#f5f5f7", "#98989d", "#5e5e63",
                                         "#ffffff1f", "#2f7cf6",   "#fff",    "22px"};
  struct Case {
    bool prefer_dark;
    std::string theme;  // the root's data-theme, "" for none
    const std::vector<std::string>* want;
    std::string scheme;
  };
  // data-theme overrides the desktop preference: a dark desktop with theme light gives the light
  // tokens, and a light desktop with theme dark gives the dark ones.
  const std::vector<Case> cases = {{false, "", &light, "light"},
                                   {true, "", &dark, "dark"},
                                   {true, "light", &light, "light"},
                                   {false, "dark", &dark, "dark"}};
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefer_dark ? "dark" : "light") + " desktop, theme " + c.theme);
    // The preference is set before opening, so the page starts in that scheme.
    s.prefer_dark(c.prefer_dark);
    ASSERT_TRUE(s.open_args({}));
    // The body takes the bg token: #1c1b1f is rgb(28, 27, 31) and #f5f4f7 is rgb(245, 244, 247).
    // Waiting for it makes sure the preference has reached the page before any token is read.
    const std::string bg = c.prefer_dark ? "rgb(28, 27, 31)" : "rgb(245, 244, 247)";
    ASSERT_TRUE(s.wait_for("getComputedStyle(document.body).backgroundColor === '" + bg + "'"));
    // The attribute is set on the live page after the wait, so the case checks that the tokens
    // follow a change of data-theme.
    if (!c.theme.empty()) {
      ASSERT_EQ(
          eval_json(s, "document.documentElement.dataset.theme = " + js_string(c.theme) + "; true"),
          true);
    }
    json got = json::array();
    for (const std::string& name : names) {
      // Each token is the custom property --brinn-<name> on the root. The value is trimmed because
      // a computed custom property can keep the spaces written before its value.
      got.push_back(eval_json(s,
                              "getComputedStyle(document.documentElement).getPropertyValue("
                              "'--brinn-" +
                                  name + "').trim()"));
    }
    EXPECT_EQ(got, json(*c.want));
    EXPECT_EQ(eval_json(s, "getComputedStyle(document.documentElement).colorScheme"), c.scheme);
  }
  // Restores the light preference, since later tests share this session.
  s.prefer_dark(false);
}

TEST_F(PageTest, TheComponentsTakeTheirLook) {
  struct Look {
    std::string selector;
    std::string property;
    std::string value;
  };
  struct Case {
    std::vector<std::string_view> args;
    std::string drawn;
    std::vector<Look> looks;
  };
  // Computed values are compared, so shorthands read as the browser serializes them, for example
  // "0px 14px 0px 16px" for a row's padding.
  const std::vector<Case> cases = {
      {{},
       ".brinn-row",
       {{".wenu-tabs", "padding", "10px 12px 8px"},
        {".wenu-tabs", "border-bottom-width", "1px"},
        {".wenu-tab", "font-weight", "600"},
        {".wenu-tab", "border-radius", "6px"},
        {".wenu-tab[aria-selected='true']", "background-color", "rgb(47, 124, 246)"},
        {".wenu-body", "overflow-y", "auto"},
        {".wenu-body .brinn-menu", "border-top-width", "0px"},
        {".wenu-body .brinn-menu", "box-shadow", "none"},
        {".wenu-body .brinn-menu", "min-width", "0px"},
        {".brinn-row", "height", "22px"},
        {".brinn-row", "padding", "0px 14px 0px 16px"},
        {".brinn-row", "margin", "0px 5px"},
        {".brinn-row-check", "width", "0px"},
        {".brinn-row-check", "left", "-11px"},
        {".brinn-row-title", "text-overflow", "ellipsis"},
        {".brinn-row-detail", "margin-left", "24px"},
        {".brinn-separator", "margin", "5px 14px"},
        {".brinn-separator", "height", "1px"}}},
      {{"--history"},
       ".wenu-entry",
       {{".wenu-search", "border-radius", "6px"},
        {".wenu-search", "padding", "6px 10px"},
        {".wenu-search-wrap", "padding", "4px 12px 8px"},
        {".wenu-history", "row-gap", "6px"},
        {".wenu-entry", "cursor", "pointer"},
        {".wenu-entry", "border-radius", "8px"},
        {".wenu-entry", "text-align", "left"},
        {".wenu-entry-text", "white-space", "pre-wrap"},
        {".wenu-entry-meta", "font-size", "11px"},
        {".wenu-entry-meta", "justify-content", "space-between"}}},
      {{"--welcome"},
       ".wenu-preset",
       {{".wenu-welcome", "padding", "22px 24px 18px"},
        {".wenu-welcome-badge", "width", "56px"},
        {".wenu-welcome-badge", "border-radius", "16px"},
        {".wenu-welcome-badge", "font-weight", "900"},
        {".wenu-welcome-title", "font-size", "20px"},
        {".wenu-welcome-sub", "max-width", "380px"},
        {".wenu-welcome-card", "border-radius", "12px"},
        {".wenu-dot", "width", "20px"},
        {".wenu-dot.pending", "color", "rgb(255, 111, 174)"},
        {".wenu-progress-track", "height", "6px"},
        {".wenu-preset.active", "border-top-color", "rgb(255, 111, 174)"},
        {".wenu-try-box", "resize", "none"},
        {".wenu-try-box", "border-radius", "10px"},
        {".wenu-welcome-footer", "justify-content", "flex-end"},
        {".wenu-primary", "font-weight", "700"},
        {".wenu-secondary", "padding", "8px 18px"}}},
  };
  Session& s = session();
  // A download at 40 % makes the welcome view draw its progress track, and one history row makes
  // the history view draw an entry, so every selector below has an element to read.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 40, true)));
  ASSERT_TRUE(write_history(s.history_path(), {{"words", "Mail", 60}}));
  for (const Case& c : cases) {
    ASSERT_TRUE(s.open_args(c.args));
    ASSERT_TRUE(s.wait_for("document.querySelector('" + c.drawn + "')"));
    for (const Look& look : c.looks) {
      SCOPED_TRACE(look.selector + " " + look.property);
      // querySelector takes the first match, and its computed value must equal the text exactly.
      EXPECT_EQ(eval_json(s, "getComputedStyle(document.querySelector(" + js_string(look.selector) +
                                 ")).getPropertyValue(" + js_string(look.property) + ")"),
                look.value);
    }
  }
}

// ---- keyboard and redraws ----

// Titles of the menu rows that can act, and of those that cannot, in order.
constexpr const char* kRowTitles = R"((() => {
  const rows = [...document.querySelectorAll('.brinn-row')];
  const title = r => r.querySelector('.brinn-row-title').textContent;
  const off = r => r.getAttribute('aria-disabled') === 'true';
  return {enabled: rows.filter(r => !off(r)).map(title), disabled: rows.filter(off).map(title)};
})())";

TEST_F(PageTest, TheSettingsMenuIsOneTabStopWorkedWithTheArrowKeys) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Mute sounds")));
  // Real keyboard focus on the window and web view, so that the GDK key events below reach the
  // page.
  ASSERT_TRUE(s.show_focused());
  json titles = eval_json(s, kRowTitles);
  const auto enabled = titles["enabled"].get<std::vector<std::string>>();
  ASSERT_GT(enabled.size(), 10u);
  // Four rows cannot act: the headings and one other.
  ASSERT_EQ(titles["disabled"].size(), 4u);
  EXPECT_EQ(eval_json(s,
                      "[...document.querySelectorAll('.brinn-row[aria-disabled=\"true\"]')]"
                      ".map(r => r.hasAttribute('tabindex'))"),
            json::array({false, false, false, false}))
      << "disabled rows are no focus targets";

  // The selected tab is the first stop, the menu the second, at its first row that acts.
  s.press(GDK_KEY_Tab);
  // The first Tab lands on the selected tab.
  ASSERT_TRUE(focus_on(s, {"wenu-tab", "Settings"}));
  s.press(GDK_KEY_Tab);
  ASSERT_TRUE(focus_on(s, row(enabled.front())));
  // Roving tab stop: exactly one row in the menu has tabindex 0.
  EXPECT_EQ(eval_json(s, "document.querySelectorAll('.brinn-menu [tabindex=\"0\"]').length"), 1);

  // Down walks the rows that can act, in order, skipping headings and separators.
  std::vector<std::string> walked = {enabled.front()};
  // Walks down until "Mute sounds", each Down landing on the next enabled title. The loop also
  // stops when the enabled rows run out; the assert after it catches that case.
  for (std::size_t i = 1; i < enabled.size() && walked.back() != "Mute sounds"; ++i) {
    s.press(GDK_KEY_Down);
    ASSERT_TRUE(focus_on(s, row(enabled[i])));
    walked.push_back(enabled[i]);
  }
  ASSERT_EQ(walked.back(), "Mute sounds");

  // Space acts: saved, the engine told, and the new row under the same action has the focus.
  for (unsigned key : {GDK_KEY_space, GDK_KEY_Return}) {
    SCOPED_TRACE(key == GDK_KEY_space ? "Space" : "Return");
    // The expected value after the press is the opposite of what is stored before it.
    const bool muted = !stored().muted;
    // Remembers the focused element; after the redraw the same element object must still have the
    // focus.
    ASSERT_EQ(eval_json(s, "window.acted = document.activeElement; true"), true);
    s.clear_calls();
    const std::size_t sent = s.engine().commands().size();
    s.press(key);
    ASSERT_TRUE(s.wait_for_calls(1, "settings"));
    // Waits for the focus on the remembered element and for the toggled check mark together;
    // `muted` chooses whether the check condition is negated.
    ASSERT_TRUE(s.wait_for("document.activeElement === window.acted && " +
                           std::string(muted ? "" : "!") + "(" + row_checked("Mute sounds") + ")"));
    EXPECT_TRUE(focus_on(s, row("Mute sounds")));
    EXPECT_EQ(eval_json(s, "document.activeElement.tabIndex"), 0);
    EXPECT_EQ(s.count("act"), 1u) << "one act per key press";
    // After clear_calls, the first call is the act for this key press.
    EXPECT_EQ(s.calls().front().args, json({{"action", "toggle:muted"}}).dump());
    EXPECT_EQ(stored().muted, muted);
    auto commands = s.engine().commands();
    EXPECT_NE(std::find(commands.begin() + sent, commands.end(), "reload"), commands.end());
  }

  // Home and End go to the first and the last row that can act; neither end wraps.
  s.clear_calls();
  // End goes to the last enabled row. Down there must not wrap, and the 100 ms pump gives a wrong
  // move time to show.
  s.press(GDK_KEY_End);
  ASSERT_TRUE(focus_on(s, row(enabled.back())));
  s.press(GDK_KEY_Down);
  s.pump(std::chrono::milliseconds(100));
  EXPECT_TRUE(focus_on(s, row(enabled.back())));
  s.press(GDK_KEY_Home);
  ASSERT_TRUE(focus_on(s, row(enabled.front())));
  s.press(GDK_KEY_Up);
  s.pump(std::chrono::milliseconds(100));
  EXPECT_TRUE(focus_on(s, row(enabled.front())));

  // Around each heading, Down and Up step over it (and the separator before it).
  json around = eval_json(s, R"((() => {
    const rows = [...document.querySelectorAll('.brinn-menu > *')];
    const title = r => r.querySelector('.brinn-row-title').textContent;
    const acts = r => r.classList.contains('brinn-row') && r.getAttribute('aria-disabled') !== 'true';
    return rows.flatMap((r, i) => {
      if (r.getAttribute('aria-disabled') !== 'true') return [];
      const before = rows.slice(0, i).reverse().find(acts);
      const after = rows.slice(i).find(acts);
      return before && after ? [[title(before), title(r), title(after)]] : [];
    });
  })())");
  // Each disabled item with an acting row both before and after it becomes [before, heading,
  // after]. Separators give nothing, since they carry no aria-disabled, and a heading with no
  // acting row above it is left out.
  ASSERT_GE(around.size(), 2u) << around.dump();
  // Index into enabled; Home has just put the focus on enabled[0].
  std::size_t at = 0;
  for (const json& heading : around) {
    SCOPED_TRACE(heading[1].get<std::string>());
    const std::string before = heading[0];
    const std::string after = heading[2];
    // Steps Down from the current row to the row just before the heading, checking each step.
    while (enabled[at] != before) {
      s.press(GDK_KEY_Down);
      ASSERT_TRUE(focus_on(s, row(enabled[++at])));
    }
    // One Down from `before` must land on `after`, stepping over the heading and its separator,
    // and one Up must return. `at` is not advanced, so the next heading's walk starts at `before`
    // and passes `after` again.
    s.press(GDK_KEY_Down);
    ASSERT_TRUE(focus_on(s, row(after)));
    s.press(GDK_KEY_Up);
    ASSERT_TRUE(focus_on(s, row(before)));
  }
  EXPECT_EQ(s.count("act"), 0u) << "moving acts on nothing";
}

TEST_F(PageTest, TheTabsMoveWithLeftAndRightAndSelectWithEnterOrSpace) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Mute sounds")));
  ASSERT_TRUE(s.show_focused());
  // The tab index of each tab: roving, with 0 on the selected tab and -1 on the other.
  const std::string stops = "[...document.querySelectorAll('.wenu-tab')].map(t => t.tabIndex)";
  EXPECT_EQ(eval_json(s, stops), json::array({0, -1}));
  s.press(GDK_KEY_Tab);
  ASSERT_TRUE(focus_on(s, {"wenu-tab", "Settings"}));
  s.clear_calls();
  // Left and Right only move, both ways round.
  for (unsigned key : {GDK_KEY_Right, GDK_KEY_Right, GDK_KEY_Left}) {
    // The tab the key should reach. From Settings it is History and from History it is Settings,
    // so both arrows wrap between the two tabs.
    const bool to_history = eval_json(s, kActive)[1] == "Settings";
    s.press(key);
    ASSERT_TRUE(focus_on(s, {"wenu-tab", to_history ? "History" : "Settings"}));
  }
  s.pump(std::chrono::milliseconds(100));
  // Moving between tabs selects nothing, so no command is sent.
  EXPECT_TRUE(s.calls().empty());
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-tab[aria-selected=\"true\"]').textContent"),
            "Settings");

  // Return selects the History tab: the history view, its search box focused.
  s.press(GDK_KEY_Return);
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-search')"));
  EXPECT_TRUE(focus_on(s, {"wenu-search", ""}));
  EXPECT_EQ(eval_json(s, stops), json::array({-1, 0})) << "the selected tab is the bar's stop";
  // Shift+Tab arrives as ISO_Left_Tab with the shift mask, as GDK reports it.
  s.press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  ASSERT_TRUE(focus_on(s, {"wenu-tab", "History"}));
  s.press(GDK_KEY_Left);
  ASSERT_TRUE(focus_on(s, {"wenu-tab", "Settings"}));
  // Remembers the tab, to check that the same element keeps the focus once the Settings view is
  // drawn.
  ASSERT_EQ(eval_json(s, "window.oldTab = document.activeElement; true"), true);
  // Space selects the Settings tab; the new tab keeps the focus.
  s.press(GDK_KEY_space);
  ASSERT_TRUE(s.wait_for("document.querySelector('.brinn-menu')"));
  EXPECT_TRUE(focus_on(s, {"wenu-tab", "Settings"}));
  EXPECT_EQ(eval_json(s, "document.activeElement === window.oldTab"), true);
  EXPECT_EQ(eval_json(s, stops), json::array({0, -1}));
}

TEST_F(PageTest, AHistoryEntryIsCopiedFromTheKeyboardAndKeepsTheFocus) {
  Session& s = session();
  auto ids =
      write_history(s.history_path(), {{"first words", "Mail", 120}, {"second words", "Chat", 60}});
  ASSERT_TRUE(ids);
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  ASSERT_TRUE(s.show_focused());
  ASSERT_TRUE(focus_on(s, {"wenu-search", ""})) << "the search box is the view's first stop";
  s.press(GDK_KEY_Tab);
  // Tab goes through the entries newest first.
  ASSERT_TRUE(focus_on(s, {"wenu-entry", "second words"}));
  s.press(GDK_KEY_Tab);
  ASSERT_TRUE(focus_on(s, {"wenu-entry", "first words"}));
  struct Step {
    unsigned key;
    std::string text;
    std::int64_t id;
    std::string marks;
  };
  // Return on "first words", second in the list, marks the second entry. Space on "second words"
  // then moves the mark to the first. Each step's id comes from write_history.
  const std::vector<Step> steps = {{GDK_KEY_Return, "first words", (*ids)[0], "Chat|COPIED"},
                                   {GDK_KEY_space, "second words", (*ids)[1], "COPIED|Mail"}};
  s.clear_calls();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    // For the Space step, Shift+Tab first moves back up to the first entry.
    if (step.key == GDK_KEY_space) {
      s.press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
      ASSERT_TRUE(focus_on(s, {"wenu-entry", step.text}));
    }
    ASSERT_EQ(eval_json(s, "window.copied = document.activeElement; true"), true);
    s.press(step.key);
    ASSERT_TRUE(
        s.wait_for("[...document.querySelectorAll('.wenu-entry-meta span:first-child')]"
                   ".map(m => m.textContent).join('|') === " +
                   js_string(step.marks)));
    EXPECT_TRUE(focus_on(s, {"wenu-entry", step.text}));
    EXPECT_EQ(eval_json(s, "document.activeElement === window.copied"), true);
    EXPECT_EQ(s.calls().back().args, json({{"id", step.id}}).dump());
    EXPECT_EQ(s.clipboard_text(), step.text);
  }
  EXPECT_EQ(s.count("copy_history"), 2u) << "one copy per key press";
}

TEST_F(PageTest, TheHistoryListKeepsItsScrollUnlessTheQueryChanges) {
  Session& s = session();
  std::vector<Dictation> rows;
  // Ages of 600 − i seconds: row 29 is the newest and lists first, "note number 0" lists last.
  for (int i = 0; i < 30; ++i)
    rows.push_back({"note number " + std::to_string(i), "Notes", 600.0 - i});
  ASSERT_TRUE(write_history(s.history_path(), rows));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 30"));
  ASSERT_TRUE(s.show_focused());
  const std::string body = "document.querySelector('.wenu-body')";
  // A scrollTop far past the end is clamped to the largest possible value. Being over 100 shows
  // that the list overflows the window.
  ASSERT_EQ(eval_json(s, body + ".scrollTop = 100000; true"), true);
  const int scrolled = eval_json(s, body + ".scrollTop").get<int>();
  ASSERT_GT(scrolled, 100) << "the list is taller than the window";
  // A copy redraws the list from the same answer: the place stays.
  json point = eval_json(s,
                         "(r => [r.left + r.width / 2, r.top + r.height / 2])([...document."
                         "querySelectorAll('.wenu-entry')].pop().getBoundingClientRect())");
  // A real pointer click at the middle of the last entry, in viewport coordinates.
  s.click_at(point[0].get<double>(), point[1].get<double>());
  ASSERT_TRUE(s.wait_for(
      "[...document.querySelectorAll('.wenu-entry-meta span:first-child')].pop().textContent === "
      "'COPIED'"));
  // The copy's redraw leaves scrollTop exactly where it was.
  EXPECT_EQ(eval_json(s, body + ".scrollTop"), scrolled);
  EXPECT_EQ(s.count("copy_history"), 1u);
  // A new query shows its answer from the top.
  const std::size_t searches = s.count("history");
  // Typing "n" changes the query: one more history call, and the list goes back to the top.
  EXPECT_EQ(eval_json(s, type_into(".wenu-search", "n")), true);
  ASSERT_TRUE(s.wait_for_calls(searches + 1, "history"));
  ASSERT_TRUE(s.wait_for(body + ".scrollTop === 0"));
}

TEST_F(PageTest, TheHistoryViewStartsWithAScreenfulThenShowsTheWholeAnswer) {
  Session& s = session();
  std::vector<Dictation> rows;
  std::vector<std::string> newest_first;
  for (int i = 0; i < 100; ++i) {
    rows.push_back({"entry " + std::to_string(i), "Notes", 1000.0 - i});
    // Inserting each text at the front gives the newest-first order: "entry 99" down to "entry 0".
    newest_first.insert(newest_first.begin(), "entry " + std::to_string(i));
  }
  ASSERT_TRUE(write_history(s.history_path(), rows));
  const std::string texts =
      "[...document.querySelectorAll('.wenu-entry-text')].map(t => t.textContent)";
  // The window is still hidden: at ready, the newest entries fill the view and no
  // more (unless the fallback timer already drew the rest on a slow machine).
  ASSERT_TRUE(s.open_args({"--history"}));
  // open returns at ready while the window is still hidden, so the list may hold only part of the
  // answer.
  const json first = eval_json(s, texts);
  ASSERT_GT(first.size(), 0u);
  // A partial list must be the newest prefix and reach at least the bottom of the body.
  if (first.size() < newest_first.size()) {
    EXPECT_EQ(first, json(std::vector<std::string>(newest_first.begin(),
                                                   newest_first.begin() + first.size())));
    EXPECT_EQ(eval_json(s,
                        "[...document.querySelectorAll('.wenu-entry')].pop()"
                        ".getBoundingClientRect().bottom >= "
                        "document.querySelector('.wenu-body').getBoundingClientRect().bottom"),
              true)
        << "the first entries fill the view";
  }
  // A hidden window draws the rest after a while; a shown one after its first frame.
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 100"));
  EXPECT_EQ(eval_json(s, texts), json(newest_first));
  EXPECT_EQ(eval_json(s, "document.activeElement === document.querySelector('.wenu-search')"),
            true);
  // One history call in all: the rest of the list is drawn from the same answer, not fetched
  // again.
  EXPECT_EQ(s.count("history"), 1u);
  // Opened again and shown at once, it draws the whole answer once, in order.
  ASSERT_TRUE(s.open_args({"--history"}));
  // Shown at once this time, so the whole list is drawn after the first frame.
  ASSERT_TRUE(s.show_focused());
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 100"));
  EXPECT_EQ(eval_json(s, texts), json(newest_first));
}

TEST_F(PageTest, RightToLeftTextReadsFromTheRight) {
  Session& s = session();
  ASSERT_TRUE(
      write_history(s.history_path(), {{"plain words", "Mail", 120}, {"שלום עולם", "واتساب", 60}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  // The text and the app span each take rtl from their own content, while the plain row stays ltr.
  EXPECT_EQ(eval_json(s, R"([...document.querySelectorAll('.wenu-entry')].map(e => [
      getComputedStyle(e.querySelector('.wenu-entry-text')).direction,
      getComputedStyle(e.querySelector('.wenu-entry-meta span')).direction]))"),
            json::array({json::array({"rtl", "rtl"}), json::array({"ltr", "ltr"})}));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-try-box')"));
  // With dir auto, typed text takes its direction from its content.
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-try-box').dir"), "auto");
}

TEST_F(PageTest, AClickOnTheLastMicrophoneKeepsTheScrollPosition) {
  Session& s = session();
  std::vector<FakeSource> sources;
  // Twelve microphones make the menu taller than the window.
  for (int i = 1; i <= 12; ++i)
    sources.push_back({"alsa_input.usb-Mic_" + std::to_string(i)});
  s.set_sources(sources, "");
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("usb Mic 12")));
  ASSERT_TRUE(s.show_focused());
  const std::string body = "document.querySelector('.wenu-body')";
  ASSERT_EQ(eval_json(s, body + ".scrollTop = 100000; true"), true);
  const int scrolled = eval_json(s, body + ".scrollTop").get<int>();
  ASSERT_GT(scrolled, 100) << "the menu is taller than the window";
  json point = eval_json(s, "(r => [r.left + r.width / 2, r.top + r.height / 2])(" +
                                row_by_title("usb Mic 12") + ".getBoundingClientRect())");
  s.clear_calls();
  // A real pointer click on the last microphone row.
  s.click_at(point[0].get<double>(), point[1].get<double>());
  ASSERT_TRUE(s.wait_for(row_checked("usb Mic 12")));
  // After clear_calls, the first call is the act naming the clicked source.
  EXPECT_EQ(s.calls().front().args, json({{"action", "mic:alsa_input.usb-Mic_12"}}).dump());
  EXPECT_EQ(eval_json(s, body + ".scrollTop"), scrolled);
  EXPECT_TRUE(focus_on(s, row("usb Mic 12"))) << "the row that acted keeps the focus";
  EXPECT_EQ(eval_json(s, "document.activeElement.matches(':focus-visible')"), false)
      << "a pointer click shows no focus ring";
  EXPECT_EQ(s.count("act"), 1u);
}

TEST_F(PageTest, AFocusedWelcomeButtonKeepsTheFocusThroughTheRepolls) {
  struct Case {
    std::string model;
    bool hotkey;
    bool box_takes_focus;  // by the rule: the model ready and the try-it text empty
  };
  // Ready without a hotkey and downloading with one both keep the welcome view polling. Only in
  // the ready case does the box's own rule give it the focus.
  const std::vector<Case> cases = {{"ready", false, true}, {"downloading", true, false}};
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    s.engine().set_reply_for("status", EngineReply::line(status_line(c.model, 30, c.hotkey)));
    ASSERT_TRUE(s.open_args({"--welcome"}));
    ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-secondary')"));
    ASSERT_TRUE(s.show_focused());
    // Presses Tab up to 12 times, pumping between presses, until Later has the focus.
    for (int i = 0; i < 12 && eval_json(s, kActive) != json::array({"wenu-secondary", "Later"});
         ++i) {
      s.press(GDK_KEY_Tab);
      s.pump(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(focus_on(s, {"wenu-secondary", "Later"}));
    // Holds the timers, so that each poll runs only when repolled() steps it.
    ASSERT_TRUE(hold_polls(s));
    // Each poll shows another microphone, so that its drawing can be seen.
    const auto repolled = [&](int poll) {
      // Changes the single listed microphone before each poll, so that the drawing can be
      // recognised by its detail text.
      s.set_sources({{"alsa_input.usb-Mic_" + std::to_string(poll)}}, "");
      return next_poll(s) &&
             s.wait_for(
                 "document.querySelectorAll('.wenu-check-detail')[1].textContent === 'usb Mic " +
                 std::to_string(poll) + "'");
    };
    // Remembers the Later button, to check that every drawing keeps the same element.
    ASSERT_EQ(eval_json(s, "window.later = document.querySelector('.wenu-secondary'); true"), true);
    for (int poll = 1; poll <= 3; ++poll) {
      SCOPED_TRACE("re-poll " + std::to_string(poll));
      ASSERT_TRUE(repolled(poll));
      EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-secondary') === window.later"), true);
      EXPECT_TRUE(focus_on(s, {"wenu-secondary", "Later"}));
      // The keyboard focus ring stays visible through each redraw.
      EXPECT_EQ(eval_json(s, "document.activeElement.matches(':focus-visible')"), true);
    }
    // With nothing focused, the next drawing applies the try-it box's own rule.
    ASSERT_EQ(eval_json(s, "document.activeElement.blur(); true"), true);
    ASSERT_TRUE(repolled(4));
    EXPECT_EQ(eval_json(s, "document.activeElement === document.querySelector('.wenu-try-box')"),
              c.box_takes_focus);
  }
}

TEST_F(PageTest, TheAccessibilityTreeShowsTheRowsFocusableAndTheFocusedOne) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  ASSERT_TRUE(s.wait_for(row_by_title("Mute sounds")));
  ASSERT_TRUE(s.show_focused());
  json titles = eval_json(s, kRowTitles);
  s.press(GDK_KEY_Tab);
  // Two Tabs land on the first enabled row.
  s.press(GDK_KEY_Tab);
  ASSERT_TRUE(focus_on(s, row(titles["enabled"][0])));
  // End moves the focus to the last enabled row, away from the first.
  s.press(GDK_KEY_End);
  ASSERT_TRUE(focus_on(s, row(titles["enabled"].back())));
  json labels = eval_json(s,
                          "[...document.querySelectorAll('.brinn-row')].map(r => [r.getAttribute("
                          "'aria-label'), r.getAttribute('aria-disabled') !== 'true'])");
  const std::string focused_label =
      eval_json(s, "document.activeElement.getAttribute('aria-label')");

  // Runs the accessibility script with this process's id while the event loop keeps running, so
  // this process can answer the child's queries. The child prints a JSON array of the items it
  // found.
  ChildResult child = run_child(
      {WENU_A11Y_PYTHON, WENU_A11Y_SCRIPT, std::to_string(static_cast<long>(::getpid()))});
  ASSERT_TRUE(child.exited) << child.err;
  ASSERT_EQ(child.status, 0) << child.err;
  json items = json::parse(child.out);
  // One item per row, compared by position in DOM order.
  ASSERT_EQ(items.size(), labels.size()) << child.out;
  std::vector<std::string> focused;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(labels[i][0].get<std::string>());
    EXPECT_EQ(items[i]["name"], labels[i][0]);
    // Focusable exactly when the row is not disabled.
    EXPECT_EQ(items[i]["focusable"], labels[i][1]) << "rows that act are focusable, others not";
    if (items[i]["focused"].get<bool>())
      focused.push_back(items[i]["name"]);
  }
  // Exactly one item is focused, and it carries the label of the row End moved to.
  EXPECT_EQ(focused, std::vector<std::string>{focused_label});
}

TEST_F(PageTest, ALateEvaluationAnswersNoLaterCall) {
  Session& s = session();
  ASSERT_TRUE(s.open_args({}));
  // A 50 ms limit for a script that takes 400 ms, so this call gives up.
  EXPECT_EQ(s.eval_async("await new Promise(r => setTimeout(r, 400)); return 'late';",
                         std::chrono::milliseconds(50)),
            "error: no answer");
  // The late answer arrives while this call waits for its own.
  EXPECT_EQ(s.eval_async("await new Promise(r => setTimeout(r, 800)); return 'own';"), "\"own\"");
  EXPECT_EQ(s.eval("'next'"), "\"next\"");
  // A script that throws gives an answer with the "error: " prefix.
  EXPECT_EQ(s.eval("(() => { throw new Error('thrown'); })()").rfind("error: ", 0), 0u);
  EXPECT_EQ(s.eval("1 + 1"), "2");
}

// ---- screenshots ----

TEST_F(PageTest, ScreenshotsOfTheThreeViewsInLightAndDark) {
  Session& s = session();
  s.set_sources({{"alsa_input.pci-Built_in_Audio"}, {"alsa_input.usb-Blue_Yeti"}},
                "alsa_input.pci-Built_in_Audio");
  // A download with a hotkey backend, so the welcome view shows its progress bar in the
  // screenshots.
  s.engine().set_reply_for(
      "status",
      EngineReply::line(
          R"({"ok":true,"phase":"idle","model":"downloading","model_percent":64,"hotkey_backend":"linux-x11"})"));
  // Four rows aged from 20 seconds to 90000 seconds, so the entries show a spread of ages.
  ASSERT_TRUE(
      write_history(s.history_path(), {{"Remind me to water the plants on Friday.", "Notes", 90000},
                                       {"Thanks, see you at three!", "Chat", 5400},
                                       {"The quarterly numbers look good so far.", "Mail", 240},
                                       {"Ship it.", std::nullopt, 20}}));
  struct View {
    std::string name;
    std::vector<std::string_view> args;
    std::string drawn;
  };
  const std::vector<View> views = {{"settings", {}, ".brinn-row"},
                                   {"history", {"--history"}, ".wenu-entry"},
                                   {"welcome", {"--welcome"}, ".wenu-preset"}};
  // Each view in light, then in dark.
  for (bool dark : {false, true}) {
    for (const View& view : views) {
      SCOPED_TRACE(view.name + (dark ? " dark" : " light"));
      s.prefer_dark(dark);
      ASSERT_TRUE(s.open_args(view.args));
      ASSERT_TRUE(s.wait_for("document.querySelector('" + view.drawn + "')"));
      const std::string bg = dark ? "rgb(28, 27, 31)" : "rgb(245, 244, 247)";
      // Waits for the scheme's body background before the snapshot, so the image shows the chosen
      // scheme.
      ASSERT_TRUE(s.wait_for("getComputedStyle(document.body).backgroundColor === '" + bg + "'"));
      EXPECT_EQ(eval_json(s, "getComputedStyle(document.documentElement).colorScheme"),
                dark ? "dark" : "light");
      // The file name is "<view>-<light|dark>.png" inside WENU_SCREENSHOT_DIR.
      const std::string path = std::string(WENU_SCREENSHOT_DIR) + "/" + view.name + "-" +
                               (dark ? "dark" : "light") + ".png";
      EXPECT_TRUE(s.snapshot(path)) << path;
    }
  }
  // Restores the light preference for the tests that follow.
  s.prefer_dark(false);
}

TEST_F(PageTest, ScreenshotsOfTheFocusRingInLightAndDark) {
  Session& s = session();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    s.prefer_dark(dark);
    ASSERT_TRUE(s.open_args({}));
    ASSERT_TRUE(s.wait_for(row_by_title("Mute sounds")));
    const std::string bg = dark ? "rgb(28, 27, 31)" : "rgb(245, 244, 247)";
    ASSERT_TRUE(s.wait_for("getComputedStyle(document.body).backgroundColor === '" + bg + "'"));
    ASSERT_TRUE(s.show_focused());
    s.press(GDK_KEY_Tab);
    s.press(GDK_KEY_Tab);
    json titles = eval_json(s, kRowTitles);
    ASSERT_TRUE(focus_on(s, row(titles["enabled"][0])));
    // Down moves to the second row, so the ring is on a row reached by the keyboard.
    s.press(GDK_KEY_Down);
    ASSERT_TRUE(focus_on(s, row(titles["enabled"][1])));
    // The ring is focus-visible, a solid 2 px outline in the accent #2f7cf6, which is rgb(47, 124,
    // 246).
    EXPECT_EQ(eval_json(s, R"((a => [a.matches(':focus-visible'), getComputedStyle(a).outlineStyle,
        getComputedStyle(a).outlineWidth, getComputedStyle(a).outlineColor])(document.activeElement))"),
              json::array({true, "solid", "2px", "rgb(47, 124, 246)"}));
    const std::string path =
        std::string(WENU_SCREENSHOT_DIR) + "/focus-" + (dark ? "dark" : "light") + ".png";
    EXPECT_TRUE(s.snapshot(path)) << path;
  }
  // Restores the light preference for the tests that follow.
  s.prefer_dark(false);
}

}  // namespace
}  // namespace wenu_page_test
