// Redraws in place: presses and held keys that span a redraw act once, an updated view
// reads as a fresh drawing of the same answer; and the keyboard focus after a click.
#include "tests/page/page_test_support.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;
using wenu_test::EngineReply;

// The "app" element as markup with the attributes of each element in name order (an
// update may add an attribute after others), and the text of each field.
constexpr const char* kMarkup = R"((() => {
  const out = (n) => {
    if (n.nodeType === Node.TEXT_NODE) return JSON.stringify(n.data);
    if (n.nodeType !== Node.ELEMENT_NODE) return '';
    const attrs = [...n.attributes].map(a => ' ' + a.name + '=' + JSON.stringify(a.value)).sort();
    if (n.localName === 'input' || n.localName === 'textarea')
      attrs.push(' .value=' + JSON.stringify(n.value));
    return '<' + n.localName + attrs.join('') + '>' + [...n.childNodes].map(out).join('') +
      '</' + n.localName + '>';
  };
  return out(document.getElementById('app'));
})())";

// Builds a script expression for the first history entry whose text equals `text` exactly; it
// evaluates to undefined when no entry matches, which callers wait on or click through.
std::string entry(const std::string& text) {
  return "[...document.querySelectorAll('.wenu-entry')].find(e => "
         "e.querySelector('.wenu-entry-text').textContent === " +
         js_string(text) + ")";
}

// The middle of the text inside the element the expression gives, in viewport pixels:
// a press there lands on the text itself.
json text_middle(Session& s, const std::string& element) {
  // Measures a range over the element's contents instead of the element's own box, so the point
  // lies on the drawn text; a row's title, for instance, gives a point on the title's letters and
  // not on the row's padding.
  return eval_json(s,
                   "(e => { const range = document.createRange(); range.selectNodeContents(e);"
                   " const r = range.getBoundingClientRect();"
                   " return [r.left + r.width / 2, r.top + r.height / 2]; })(" +
                       element + ")");
}

// The progress fill's inline width, such as '45%', or null while no fill is drawn; waiting for it
// to equal the percent just set shows that a drawing with that status has landed.
constexpr const char* kProgress = R"((f => f ? f.style.width : null)
    (document.querySelector('.wenu-progress-fill')))";

// The first span of each entry's meta line, in page order, joined by '|': an entry's app name, or
// COPIED in its place while the entry is marked, so 'Chat|COPIED' means the second entry shown is
// the one copied.
constexpr const char* kMarks =
    "[...document.querySelectorAll('.wenu-entry-meta span:first-child')]"
    ".map(m => m.textContent).join('|')";

// Opens the welcome view with the model at `percent`, shown and focused, its re-poll
// timer held by the test.
void open_welcome(Session& s, int percent) {
  // The reply is set before the view opens, so the very first drawing already shows `percent`.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", percent, true)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for(std::string(kProgress) + " === '" + std::to_string(percent) + "%'"));
  ASSERT_TRUE(s.show_focused());
  // From here the re-poll runs only when the test fires it with fire_timer, so a redraw can be
  // placed exactly between a press and its release.
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
}

// Lets the held re-poll run with the model at `percent` and waits until it is drawn.
void repoll(Session& s, int percent) {
  // Changed before the timer fires, so the re-poll that follows draws the new percent.
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", percent, true)));
  // Counting the welcome calls first lets the wait below ask for exactly one call more than were
  // made before the timer fired.
  const std::size_t polls = s.count("welcome");
  ASSERT_TRUE(fire_timer(s, 900));
  ASSERT_TRUE(s.wait_for_calls(polls + 1, "welcome"));
  // The call alone is not enough: the wait ends only once the new percent is drawn.
  ASSERT_TRUE(s.wait_for(std::string(kProgress) + " === '" + std::to_string(percent) + "%'"));
}

// ---- presses across a redraw ----

TEST_F(PageTest, AButtonPressedBeforeARepollAndReleasedAfterItActsOnce) {
  // `args` is the JSON text the single call must carry; `closes` is set when the click ends the
  // window, which changes how the end is awaited.
  struct Case {
    std::string name;
    std::string button;   // expression for the button
    std::string command;  // the one call its click makes
    std::string args;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"preset", preset("Left Alt"), "act", json({{"action", "shortcut:left-alt"}}).dump(), false},
      {"done", "document.querySelector('.wenu-primary')", "finish_welcome", "{}", true},
  };
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_welcome(s, 20);
    // Keeping the button's node lets the check after the re-poll show it is the same node, updated
    // in place and not replaced.
    ASSERT_EQ(eval_json(s, "window.pressed = " + c.button + "; true"), true);
    json point = middle(s, c.button);
    // Cleared before the press, so the counts below cover this press alone.
    s.clear_calls();
    // Only the press goes down here; the re-poll runs while the button is still held, and the
    // release comes after it.
    s.button_down(point[0].get<double>(), point[1].get<double>());
    repoll(s, 45);
    EXPECT_EQ(eval_json(s, "window.pressed === " + c.button), true)
        << "the redraw keeps the pressed button";
    s.button_up(point[0].get<double>(), point[1].get<double>());
    ASSERT_TRUE(s.wait_for_calls(1, c.command));
    if (c.closes) {
      // Pumps up to 200 rounds of 50 ms, ten seconds in all, for the window to close after the
      // click.
      for (int i = 0; i < 200 && s.window_open(); ++i)
        s.pump(std::chrono::milliseconds(50));
      EXPECT_FALSE(s.window_open());
    } else {
      ASSERT_TRUE(
          s.wait_for("document.querySelector('.wenu-preset.active').textContent === "
                     "'Left Alt'"));
      // A short pump after the drawing gives a second, late call time to arrive before the count
      // is checked.
      s.pump(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(s.count(c.command), 1u);
    // Every call of this command must carry the expected arguments, so a duplicate with other
    // arguments fails too.
    for (const Call& call : s.calls()) {
      if (call.command == c.command) {
        EXPECT_EQ(call.args, c.args);
      }
    }
  }
}

TEST_F(PageTest, SpaceHeldOnAPresetAcrossARepollActsOnce) {
  Session& s = session();
  open_welcome(s, 20);
  // Tabs at most 12 times until the focused control reads as the Left Alt preset; the assertion
  // below fails if it was never reached.
  for (int i = 0; i < 12 && eval_json(s, kActive) != json::array({"wenu-preset", "Left Alt"});
       ++i) {
    s.press(GDK_KEY_Tab);
  }
  ASSERT_TRUE(focus_on(s, {"wenu-preset", "Left Alt"}));
  s.clear_calls();
  // Only the key goes down; the re-poll runs while Space is held, and no act may come before the
  // release.
  s.key_down(GDK_KEY_space);
  repoll(s, 60);
  EXPECT_EQ(s.count("act"), 0u) << "a button acts on the key's release";
  s.key_up(GDK_KEY_space);
  ASSERT_TRUE(s.wait_for_calls(1, "act"));
  ASSERT_TRUE(
      s.wait_for("document.querySelector('.wenu-preset.active').textContent === 'Left Alt'"));
  s.pump(std::chrono::milliseconds(200));
  EXPECT_EQ(s.count("act"), 1u);
  for (const Call& call : s.calls()) {
    if (call.command == "act") {
      EXPECT_EQ(call.args, json({{"action", "shortcut:left-alt"}}).dump());
    }
  }
  // The setting was saved as well as drawn.
  EXPECT_EQ(stored().shortcut.key_code, 58);
  // Focus is still on the preset after the redraw, which now carries the active class.
  EXPECT_TRUE(focus_on(s, {"wenu-preset active", "Left Alt"}));
}

TEST_F(PageTest, AnEntryPressedBeforeItsMarkClearsAndReleasedAfterCopiesOnce) {
  Session& s = session();
  // The ids come back in the order of the rows given, so the first id is that of "first words".
  auto ids =
      write_history(s.history_path(), {{"first words", "Mail", 120}, {"second words", "Chat", 60}});
  ASSERT_TRUE(ids);
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 2"));
  ASSERT_TRUE(s.show_focused());
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
  // A first copy by a script click puts the COPIED mark on the entry, so the press below starts
  // while a mark is shown.
  ASSERT_EQ(eval_json(s, entry("first words") + ".click(); true"), true);
  ASSERT_TRUE(s.wait_for(std::string(kMarks) + " === 'Chat|COPIED'"));

  json point = middle(s, entry("first words"));
  s.clear_calls();
  s.button_down(point[0].get<double>(), point[1].get<double>());
  // Fires the held timer that clears the mark, while the pointer button is still down.
  ASSERT_TRUE(fire_timer(s, 1200));
  ASSERT_TRUE(s.wait_for(std::string(kMarks) + " === 'Chat|Mail'"));
  // The release comes after the mark has cleared, and must still copy the entry once and mark it
  // again.
  s.button_up(point[0].get<double>(), point[1].get<double>());
  ASSERT_TRUE(s.wait_for_calls(1, "copy_history"));
  ASSERT_TRUE(s.wait_for(std::string(kMarks) + " === 'Chat|COPIED'"));
  s.pump(std::chrono::milliseconds(200));
  EXPECT_EQ(s.count("copy_history"), 1u);
  // With the calls cleared before the press, the first call is the copy, and it names the first
  // entry's id.
  EXPECT_EQ(s.calls().front().args, json({{"id", (*ids)[0]}}).dump());
  EXPECT_EQ(s.clipboard_text(), "first words");
}

// ---- an update reads as a fresh drawing ----

TEST_F(PageTest, ARepollUpdatesTheWelcomeViewAsAFreshDrawingWouldDrawIt) {
  Session& s = session();
  open_welcome(s, 20);
  // The welcome element is kept to check below that the re-poll updated it in place.
  ASSERT_EQ(eval_json(s, "window.kept = document.querySelector('.wenu-welcome'); true"), true);
  // The microphones change before the re-poll, so the update has new content to draw beside the
  // new percent.
  s.set_sources({{"alsa_input.usb-Blue_Yeti"}}, "");
  repoll(s, 55);
  // The second check's detail filled in shows the new microphone has been drawn.
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-check-detail')[1].textContent !== ''"));
  const json updated = eval_json(s, kMarkup);
  EXPECT_EQ(eval_json(s, "window.kept === document.querySelector('.wenu-welcome')"), true)
      << "updated in place";
  EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-dot.ready') !== null"), true)
      << "the microphone turned ready";

  // Opening again draws from scratch with the same reply and microphones; its markup must equal
  // that of the updated view exactly.
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for(std::string(kProgress) + " === '55%'"));
  EXPECT_EQ(eval_json(s, kMarkup), updated);
}

TEST_F(PageTest, AnActUpdatesTheSettingsViewAsAFreshDrawingWouldDrawIt) {
  // The microphones change between the opening and the click, so the act's redraw meets a new
  // list; with "usb Mic 2" the clicked row's microphone is gone afterwards.
  struct Case {
    std::string title;  // the row clicked
    std::vector<FakeSource> before;
    std::vector<FakeSource> after;  // the microphones when it acts
  };
  const std::vector<Case> cases = {
      {"Mute sounds", {{"alsa_input.usb-Mic_1"}}, {{"alsa_input.usb-Mic_1"}}},
      {"Left Alt",
       {{"alsa_input.usb-Mic_1"}, {"alsa_input.usb-Mic_2"}},
       {{"alsa_input.usb-Mic_2"}, {"alsa_input.usb-Mic_3"}, {"alsa_input.usb-Mic_4"}}},
      {"usb Mic 2", {{"alsa_input.usb-Mic_1"}, {"alsa_input.usb-Mic_2"}}, {}},
  };
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    s.reset();
    s.set_sources(c.before, "");
    ASSERT_TRUE(s.open_args({}));
    ASSERT_TRUE(s.wait_for(row_by_title(c.title)));
    ASSERT_EQ(eval_json(s, "window.kept = document.querySelector('.brinn-menu'); true"), true);
    s.set_sources(c.after, "");
    ASSERT_EQ(eval_json(s, row_by_title(c.title) + ".click(); true"), true);
    // Waiting for the second settings call lets the redraw after the click land before the page is
    // read.
    ASSERT_TRUE(s.wait_for_calls(2, "settings"));
    // The clicked row is either gone, when its microphone went away, or shown as checked.
    ASSERT_TRUE(s.wait_for(row_by_title(c.title) + " === undefined || " + row_by_title(c.title) +
                           ".getAttribute('aria-checked') === 'true'"));
    const json updated = eval_json(s, kMarkup);
    EXPECT_EQ(eval_json(s, "window.kept === document.querySelector('.brinn-menu')"), true)
        << "updated in place";

    // Opened again with the same microphones, a fresh drawing must give the same markup as the
    // updated one.
    ASSERT_TRUE(s.open_args({}));
    ASSERT_TRUE(s.wait_for("document.querySelector('.brinn-row')"));
    EXPECT_EQ(eval_json(s, kMarkup), updated);
  }
}

TEST_F(PageTest, TheCopiedMarkAndItsClearingUpdateTheListAsAFreshDrawingWouldDrawIt) {
  Session& s = session();
  ASSERT_TRUE(write_history(
      s.history_path(),
      {{"first words", "Mail", 120}, {"second words", "Chat", 60}, {"third words", "Notes", 30}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 3"));
  // Read before any copy, this is the list as first drawn, to compare against after the mark
  // clears.
  const json fresh = eval_json(s, kMarkup);
  ASSERT_TRUE(fresh.is_string());
  ASSERT_EQ(eval_json(s, kHoldTimers), true);
  // Keeps the entry's node to show below that the mark and its clearing did not replace it.
  ASSERT_EQ(eval_json(s, "window.kept = " + entry("second words") + "; true"), true);
  ASSERT_EQ(eval_json(s, entry("second words") + ".click(); true"), true);
  ASSERT_TRUE(s.wait_for(std::string(kMarks) + " === 'Notes|COPIED|Mail'"));
  // The marked list is the fresh one with the mark in place of the entry's app.
  std::string marked = fresh.get<std::string>();
  // Attribute values and text are written through JSON.stringify, so the app name appears quoted
  // inside its span.
  const std::string app = "<span dir=\"auto\">\"Chat\"</span>";
  const auto at = marked.find(app);
  ASSERT_NE(at, std::string::npos) << marked;
  // Only the first span with "Chat" is swapped; the list must otherwise match the fresh drawing
  // character for character.
  marked.replace(at, app.size(), "<span dir=\"auto\">\"COPIED\"</span>");
  EXPECT_EQ(eval_json(s, kMarkup), marked);
  // Firing the held timer clears the mark, after which the markup must be back to the fresh
  // drawing exactly.
  ASSERT_TRUE(fire_timer(s, 1200));
  ASSERT_TRUE(s.wait_for(std::string(kMarks) + " === 'Notes|Chat|Mail'"));
  EXPECT_EQ(eval_json(s, kMarkup), fresh);
  EXPECT_EQ(eval_json(s, "window.kept === " + entry("second words")), true) << "updated in place";
}

// ---- keyboard focus ----

TEST_F(PageTest, AfterAClickAKeyThatMovesTheFocusShowsTheRing) {
  struct Case {
    std::string name;
    std::string clicked;  // expression for what the pointer clicks
    json clicked_focus;
    unsigned key;
    json moved_to;
  };
  // Each case clicks a control, then moves the focus with an arrow key: Down in the menu, Right in
  // the tab bar.
  const std::vector<Case> cases = {
      {"menu", row_by_title("Right Alt"), row("Right Alt"), GDK_KEY_Down, row("Left Alt")},
      {"tabs",
       "document.querySelector('.wenu-tab')",
       {"wenu-tab", "Settings"},
       GDK_KEY_Right,
       {"wenu-tab", "History"}},
  };
  Session& s = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(s.open_args({}));
    ASSERT_TRUE(s.wait_for(row_by_title("Right Alt")));
    ASSERT_TRUE(s.show_focused());
    json point = middle(s, c.clicked);
    s.click_at(point[0].get<double>(), point[1].get<double>());
    ASSERT_TRUE(focus_on(s, c.clicked_focus));
    // A pointer click focuses the control without the focus ring.
    EXPECT_EQ(eval_json(s, "document.activeElement.matches(':focus-visible')"), false);
    // A key that moves the focus must bring the ring, a solid outline, onto the newly focused
    // control.
    s.press(c.key);
    ASSERT_TRUE(focus_on(s, c.moved_to));
    EXPECT_EQ(eval_json(s, R"((a => [a.matches(':focus-visible'),
        getComputedStyle(a).outlineStyle])(document.activeElement))"),
              json::array({true, "solid"}));
  }
}

TEST_F(PageTest, AfterAClickTabAndShiftTabMoveOneStopFromTheClickedControl) {
  struct Case {
    std::string name;
    std::vector<std::string_view> args;
    std::string control;  // expression for the control the pointer clicks
    std::string text;     // what of it holds the text pressed, from the control
    std::string acted;    // true once the click's redraw has landed
    json previous;        // the stops before and after the control
    json next;
  };
  const std::string muted = row_by_action("toggle:muted");
  const std::vector<Case> cases = {
      {"settings row",
       {},
       muted,
       ".querySelector('.brinn-row-title')",
       muted + ".getAttribute('aria-checked') === 'true'",
       {"wenu-tab", "Settings"},
       {"wenu-tab", "Settings"}},  // the menu is the last stop: Tab goes round
      {"welcome preset",
       {"--welcome"},
       preset("Left Alt"),
       "",
       preset("Left Alt") + ".classList.contains('active')",
       {"wenu-preset", "Right Alt"},
       {"wenu-preset", "Right Ctrl"}},
      {"history entry",
       {"--history"},
       entry("second words"),
       ".querySelector('.wenu-entry-text')",
       std::string(kMarks) + " === 'COPIED|Mail'",
       {"wenu-search", ""},
       {"wenu-entry", "first words"}},
  };
  struct Key {
    std::string name;
    unsigned keyval;
    unsigned modifiers;
  };
  // Shift+Tab is sent as ISO_Left_Tab with the Shift mask, as GDK reports that key.
  const std::vector<Key> keys = {{"Shift+Tab", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK},
                                 {"Tab", GDK_KEY_Tab, 0}};
  Session& s = session();
  for (const Case& c : cases) {
    for (const Key& key : keys) {
      SCOPED_TRACE(c.name + ", " + key.name);
      // Each pair of case and key starts from a reset session with the same two history rows.
      s.reset();
      s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
      ASSERT_TRUE(write_history(s.history_path(),
                                {{"first words", "Mail", 120}, {"second words", "Chat", 60}}));
      ASSERT_TRUE(s.open_args(c.args));
      ASSERT_TRUE(s.wait_for(c.control));
      ASSERT_TRUE(s.show_focused());
      // The press lands on the control's text, the row title or the entry text, and not on the
      // edge of its box.
      json point = text_middle(s, c.control + c.text);
      s.click_at(point[0].get<double>(), point[1].get<double>());
      ASSERT_TRUE(s.wait_for(c.acted));
      // After the click's redraw the focus must still be on the control, so the key moves one stop
      // from there.
      ASSERT_TRUE(s.wait_for("document.activeElement === " + c.control));
      s.press(key.keyval, key.modifiers);
      ASSERT_TRUE(focus_on(s, key.keyval == GDK_KEY_Tab ? c.next : c.previous));
      EXPECT_EQ(eval_json(s, "document.activeElement.matches(':focus-visible')"), true);
    }
  }
}

TEST_F(PageTest, TabWrapsAroundEachView) {
  struct Case {
    std::vector<std::string_view> args;
    std::string drawn;
    json first;  // the view's first and last Tab stops
    json last;
  };
  const std::vector<Case> cases = {
      {{}, row_by_title("Right Alt"), {"wenu-tab", "Settings"}, row("Right Alt")},
      {{"--history"},
       "document.querySelectorAll('.wenu-entry').length === 2",
       {"wenu-tab", "History"},
       {"wenu-entry", "first words"}},
      {{"--welcome"},
       "document.querySelector('.wenu-primary')",
       {"wenu-preset active", "Right Alt"},
       {"wenu-primary", "Done"}},
  };
  Session& s = session();
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 30, true)));
  ASSERT_TRUE(write_history(s.history_path(),
                            {{"first words", "Mail", 120}, {"second words", "Chat", 60}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.dump());
    ASSERT_TRUE(s.open_args(c.args));
    ASSERT_TRUE(s.wait_for(c.drawn));
    ASSERT_TRUE(s.show_focused());
    // Walk forward from the first stop to the last, then past both ends.
    for (int i = 0; i < 12 && eval_json(s, kActive) != c.first; ++i)
      s.press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    ASSERT_TRUE(focus_on(s, c.first));
    // From the first stop, Shift+Tab must wrap round to the last one, with the ring shown.
    s.press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    ASSERT_TRUE(focus_on(s, c.last)) << "Shift+Tab from the first goes to the last";
    EXPECT_EQ(eval_json(s, "document.activeElement.matches(':focus-visible')"), true);
    s.press(GDK_KEY_Tab);
    ASSERT_TRUE(focus_on(s, c.first)) << "Tab from the last goes to the first";
    // After wrapping forward, the focus is still inside the page and has not left for the window.
    EXPECT_EQ(eval_json(s, "document.hasFocus()"), true);
  }
}

TEST_F(PageTest, TheActivePresetIsExposedAsPressed) {
  Session& s = session();
  s.engine().set_reply_for("status", EngineReply::line(status_line("ready", 100, true)));
  ASSERT_TRUE(s.open_args({"--welcome"}));
  ASSERT_TRUE(s.wait_for("document.querySelector('.wenu-preset')"));
  const std::string pressed =
      "[...document.querySelectorAll('.wenu-preset')].map(b => [b.textContent, "
      "b.getAttribute('aria-pressed')])";
  // Only the active preset is pressed; every other preset reports 'false' rather than leaving the
  // attribute out.
  EXPECT_EQ(eval_json(s, pressed),
            json::parse(R"([["Right Alt","true"],["Left Alt","false"],["Right Ctrl","false"],
                            ["Left Ctrl","false"]])"));
  // Clicking another preset moves the pressed state; the whole list is read again, so the old one
  // must have turned false.
  ASSERT_EQ(eval_json(s, preset("Left Ctrl") + ".click(); true"), true);
  ASSERT_TRUE(s.wait_for(preset("Left Ctrl") + ".getAttribute('aria-pressed') === 'true'"));
  EXPECT_EQ(eval_json(s, pressed),
            json::parse(R"([["Right Alt","false"],["Left Alt","false"],["Right Ctrl","false"],
                            ["Left Ctrl","true"]])"));
}

TEST_F(PageTest, TheTextBoxesShowTheirFocusByTheirBorderAlone) {
  struct Case {
    std::vector<std::string_view> args;
    std::string box;
    std::string border;  // its focused border colour
  };
  const std::vector<Case> cases = {
      {{"--history"}, ".wenu-search", "rgb(47, 124, 246)"},
      {{"--welcome"}, ".wenu-try-box", "rgb(255, 111, 174)"},
  };
  Session& s = session();
  s.engine().set_reply_for("status", EngineReply::line(status_line("downloading", 30, true)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ASSERT_TRUE(s.open_args(c.args));
    ASSERT_TRUE(s.wait_for("document.querySelector('" + c.box + "')"));
    ASSERT_TRUE(s.show_focused());
    // Focused as a keyboard user finds it; a focused text box always matches
    // :focus-visible, where the ring rule would apply.
    for (int i = 0; i < 12 && eval_json(s, kActive) != json::array({c.box.substr(1), ""}); ++i)
      s.press(GDK_KEY_Tab);
    ASSERT_TRUE(focus_on(s, {c.box.substr(1), ""}));
    // Reads whether the box matches :focus-visible, whether it has no outline, by style none or
    // zero width, and its top border colour.
    json look = eval_json(s, R"((a => [a.matches(':focus-visible'),
        getComputedStyle(a).outlineStyle === 'none' || getComputedStyle(a).outlineWidth === '0px',
        getComputedStyle(a).borderTopColor])(document.activeElement))");
    // The box must match :focus-visible yet show no outline, its focus shown only by the given
    // border colour.
    EXPECT_EQ(look, json::array({true, true, c.border}));
  }
}

}  // namespace
}  // namespace wenu_page_test
