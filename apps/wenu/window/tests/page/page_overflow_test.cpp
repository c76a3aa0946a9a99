// Long texts in every view, at the window's usual width and a narrow one: nothing
// reaches past the right edge, no view scrolls sideways, and what must stay readable
// (a row's title, an entry's age) stays on screen.
#include "tests/page/page_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;
using wenu_test::EngineReply;

std::string repeat(const std::string& part, std::size_t length) {
  std::string out;
  while (out.size() < length)
    out += part;
  return out.substr(0, length);
}

// One word of 300 letters, and a long address without a break.
const std::string kLongWord = repeat("Supercalifragilistic", 300);
const std::string kLongUrl =
    "https://example.com/" + repeat("a-very-long-path/", 180) + "?query=" + repeat("x", 60);
const std::string kLongApp =
    "org.example.AVeryLongApplicationIdentifierThatKeepsGoingOnAndOn" + repeat("AndOn", 40);
const std::string kLongMic =
    "alsa_input.UsbAudioInterfaceWithAnExtremelyLongProductNameThatNeverBreaks" +
    repeat("Really", 20);
const std::string kUpdateDetail = "Version 0.3.0 is available: restart Wenu to install it";

constexpr double kWidths[] = {380, 320};

// The view's right edge, every element under #app whose box reaches past it (or off
// the left), and every scroller that can scroll sideways.
constexpr const char* kOverflowScript = R"((() => {
  const edge = document.documentElement.clientWidth;
  const name = e => e.tagName.toLowerCase() +
    (e.getAttribute('class') ? '.' + e.getAttribute('class').trim().split(/\s+/).join('.') : '');
  const past = [...document.querySelectorAll('#app *')].filter(e => {
    const r = e.getBoundingClientRect();
    return r.right > edge + 0.5 || r.left < -0.5;
  }).map(e => {
    const r = e.getBoundingClientRect();
    return name(e) + ' ' + Math.round(r.left) + '..' + Math.round(r.right);
  });
  const scrollers = [document.scrollingElement,
                     ...document.querySelectorAll('.wenu-body, .wenu-welcome')];
  const sideways = scrollers.filter(e => e.scrollWidth > e.clientWidth)
    .map(e => name(e) + ' ' + e.scrollWidth + '>' + e.clientWidth);
  return {edge, width: innerWidth, past, sideways};
})())";

// Each element of `selector` that is not on screen with at least `min_width` pixels,
// with its text and box; `whole` also wants its text uncut.
std::string hidden_script(const std::string& selector, int min_width, bool whole) {
  return "(() => { const edge = document.documentElement.clientWidth;"
         "return [...document.querySelectorAll(" +
         js_string(selector) +
         ")].filter(e => { const r = e.getBoundingClientRect();"
         "return !(r.width >= " +
         std::to_string(min_width) + " && r.left >= 0 && r.right <= edge + 0.5" +
         (whole ? " && e.scrollWidth <= e.clientWidth" : "") +
         "); }).map(e => { const r = e.getBoundingClientRect();"
         "return e.textContent.slice(0, 40) + ' ' + Math.round(r.left) + '..' + Math.round(r.right)"
         " + ' scroll ' + e.scrollWidth + '/' + e.clientWidth; }); })()";
}

// The number of lines the welcome badge's text takes.
constexpr const char* kBadgeLines = R"((e => {
  const range = document.createRange();
  range.selectNodeContents(e);
  return range.getClientRects().length;
})(document.querySelector('.wenu-welcome-badge')))";

class OverflowTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    if (IsSkipped())
      return;
    session().set_sources({{kLongMic}, {"alsa_input.pci-Built_in_Audio"}}, kLongMic);
  }

  // Opens the view at this width and waits until it is drawn at that width.
  void open(const std::string& url, double width, const std::string& drawn) {
    Session& s = session();
    ASSERT_TRUE(s.open({url, width, 560}));
    ASSERT_TRUE(s.wait_for("document.querySelector(" + js_string(drawn) + ")"));
    ASSERT_TRUE(s.wait_for("innerWidth === " + std::to_string(static_cast<int>(width))));
  }

  void expect_no_overflow() {
    json report = eval_json(session(), kOverflowScript);
    EXPECT_EQ(report["past"], json::array()) << report.dump(1);
    EXPECT_EQ(report["sideways"], json::array()) << report.dump(1);
    EXPECT_EQ(report["edge"], report["width"]) << "the page itself has no sideways scroll bar";
  }
  void expect_shown(const std::string& selector, int min_width, bool whole) {
    Session& s = session();
    EXPECT_GT(eval_json(s, "document.querySelectorAll(" + js_string(selector) + ").length"), 0)
        << selector;
    EXPECT_EQ(eval_json(s, hidden_script(selector, min_width, whole)), json::array()) << selector;
  }
};

// A long engine phase in the status row's title, a long microphone name and a long
// update notice.
TEST_F(OverflowTest, TheSettingsViewKeepsLongRowsInside) {
  Session& s = session();
  const std::vector<std::string> details = {kUpdateDetail, kLongWord};
  for (const std::string& detail : details) {
    json reply = {{"ok", true}, {"phase", kLongWord}, {"update_available", detail}};
    s.engine().set_reply_for("status", EngineReply::line(reply.dump()));
    for (double width : kWidths) {
      SCOPED_TRACE(detail.substr(0, 20) + " at " + std::to_string(static_cast<int>(width)));
      open("settings.html", width, ".brinn-row-detail");
      expect_no_overflow();
      expect_shown(".brinn-row-title", 40, false);
      expect_shown(".brinn-row-detail", 1, false);
      // The update row's title stays whole; its detail gives way and is cut.
      json update = eval_json(s, R"((r => {
        const t = r.querySelector('.brinn-row-title'), d = r.querySelector('.brinn-row-detail');
        return {title: t.scrollWidth <= t.clientWidth, detail: d.scrollWidth > d.clientWidth,
                overflow: getComputedStyle(d).textOverflow,
                one_line: d.getBoundingClientRect().height <= r.getBoundingClientRect().height};
      })([...document.querySelectorAll('.brinn-row')].find(r =>
          r.querySelector('.brinn-row-title').textContent === 'Check for Updates')))");
      EXPECT_EQ(
          update,
          json({{"title", true}, {"detail", true}, {"overflow", "ellipsis"}, {"one_line", true}}));
    }
  }
}

TEST_F(OverflowTest, ShortDetailsStayWholeBesideTheirTitles) {
  Session& s = session();
  s.engine().set_reply_for(
      "status", EngineReply::line(R"({"ok":true,"phase":"idle","update_available":"0.3.0"})"));
  for (double width : kWidths) {
    SCOPED_TRACE(width);
    open("settings.html", width, ".brinn-row-detail");
    expect_no_overflow();
    expect_shown(".brinn-row-detail", 1, true);
    expect_shown(".brinn-row-title:not(:last-child)", 40, true);
  }
}

// Long application names, a 300-letter word, a long address and a long search text.
TEST_F(OverflowTest, TheHistoryViewKeepsLongEntriesInside) {
  Session& s = session();
  ASSERT_TRUE(write_history(s.history_path(), {{kLongWord, kLongApp, 90000},
                                               {"See " + kLongUrl + " for the plan.", "Mail", 5400},
                                               {kLongUrl, kLongApp, 600},
                                               {"Ship it.", kLongApp, 20},
                                               {"Thanks, see you at three!", "Chat", 10}}));
  for (double width : kWidths) {
    SCOPED_TRACE(width);
    open("settings.html?view=history", width, ".wenu-entry");
    ASSERT_EQ(eval_json(s, "document.querySelectorAll('.wenu-entry').length"), 5);
    expect_no_overflow();
    // The age stays whole and on screen; a long name is cut on its one line.
    expect_shown(".wenu-entry-meta > span:last-child", 1, true);
    json names = eval_json(s, R"([...document.querySelectorAll('.wenu-entry-meta')]
      .filter(m => m.firstElementChild.textContent.startsWith('org.example.')).map(m => {
        const name = m.firstElementChild;
        return [name.scrollWidth > name.clientWidth, getComputedStyle(name).textOverflow,
                name.getBoundingClientRect().height <= m.lastElementChild.getBoundingClientRect().height];
      }))");
    EXPECT_EQ(names, json::array({json::array({true, "ellipsis", true}),
                                  json::array({true, "ellipsis", true}),
                                  json::array({true, "ellipsis", true})}));
    // A long search text stays inside its box, and finds the long word.
    ASSERT_EQ(eval_json(s, "(i => { i.value = " + js_string(kLongWord) +
                               "; i.dispatchEvent(new Event('input')); return true; })"
                               "(document.querySelector('.wenu-search'))"),
              true);
    ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 1"));
    expect_no_overflow();
  }
}

// A long microphone name in the welcome check list, while the model downloads and
// once all is ready; then long words in every other text the view shows.
TEST_F(OverflowTest, TheWelcomeViewWrapsLongTexts) {
  Session& s = session();
  const std::vector<std::string> replies = {
      R"({"ok":true,"model":"downloading","model_percent":30})",
      R"({"ok":true,"model":"ready","model_percent":100,"hotkey_backend":"linux-x11"})"};
  for (const std::string& reply : replies) {
    s.engine().set_reply_for("status", EngineReply::line(reply));
    const bool polls = reply.find("downloading") != std::string::npos;
    for (double width : kWidths) {
      SCOPED_TRACE(reply + " at " + std::to_string(static_cast<int>(width)));
      open("settings.html?view=welcome", width, ".wenu-preset");
      ASSERT_TRUE(
          s.wait_for("[...document.querySelectorAll('.wenu-check-detail')].some(d => "
                     "d.textContent.startsWith('UsbAudioInterface'))"));
      expect_no_overflow();
      expect_shown(".wenu-check-title", 40, true);
      expect_shown(".wenu-preset", 1, false);
      EXPECT_EQ(eval_json(s, kBadgeLines), 1) << "the badge keeps its one line";
      if (polls)
        continue;  // a redraw would replace the texts set below
      ASSERT_EQ(eval_json(s,
                          "[...document.querySelectorAll('.wenu-welcome-title, "
                          ".wenu-welcome-tagline, .wenu-welcome-sub, .wenu-check-title, "
                          ".wenu-check-detail, .wenu-preset, .wenu-try-label, "
                          ".wenu-secondary, .wenu-primary')].map(e => e.textContent = " +
                              js_string(kLongWord) + ").length"),
                16);
      expect_no_overflow();
      expect_shown(".wenu-check-title", 40, false);
      expect_shown(".wenu-primary", 40, false);
      expect_shown(".wenu-secondary", 40, false);
    }
  }
}

// Tab labels come from translations; a long one stays in the bar.
TEST_F(OverflowTest, TheTabBarKeepsLongLabelsInside) {
  Session& s = session();
  for (double width : kWidths) {
    SCOPED_TRACE(width);
    open("settings.html", width, ".wenu-tab");
    ASSERT_EQ(eval_json(s, "[...document.querySelectorAll('.wenu-tab')].map(t => t.textContent = " +
                               js_string(kLongWord) + ").length"),
              2);
    expect_no_overflow();
    expect_shown(".wenu-tab", 40, false);
  }
}

}  // namespace
}  // namespace wenu_page_test
