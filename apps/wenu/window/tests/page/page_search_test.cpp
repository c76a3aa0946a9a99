// The history view's search box from the keyboard and the pointer: Escape and the
// clear button empty it.
#include "tests/page/page_test_support.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace wenu_page_test {
namespace {

using nlohmann::json;

constexpr const char* kEntries = "document.querySelectorAll('.wenu-entry').length";
constexpr const char* kClearShown =
    "document.querySelector('.wenu-search-clear').getClientRects().length > 0";

// Each way empties the box with one search for the empty text, shows the whole list
// again and leaves the focus in the box all along; neither acts on an empty box.
TEST_F(PageTest, EscapeAndTheClearButtonEmptyTheSearchBoxAndSearchAgain) {
  struct Case {
    std::string how;
    bool escape;  // else a click on the clear button
  };
  const Case cases[] = {{"Escape", true}, {"clear button", false}};
  Session& s = session();
  ASSERT_TRUE(write_history(s.history_path(), {{"apple pie", "Notes", 60},
                                               {"pear tart", "Notes", 30},
                                               {"pearl barley", std::nullopt, 10}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(s.open_args({"--history"}));
    ASSERT_TRUE(s.wait_for(std::string(kEntries) + " === 3"));
    ASSERT_TRUE(s.show_focused());
    ASSERT_TRUE(focus_on(s, {"wenu-search", ""}));
    EXPECT_EQ(eval_json(s, kClearShown), false) << "no clear button on an empty box";
    s.clear_calls();
    s.press(GDK_KEY_Escape);
    s.pump(std::chrono::milliseconds(100));
    EXPECT_EQ(s.count("history"), 0u) << "Escape in an empty box searches";

    type_keys(s, "pear");
    ASSERT_TRUE(s.wait_for(std::string(kEntries) + " === 2"));
    EXPECT_EQ(eval_json(s, kClearShown), true);
    ASSERT_EQ(eval_json(s,
                        "window.left = 0; document.querySelector('.wenu-search')"
                        ".addEventListener('blur', () => window.left++); true"),
              true);
    s.clear_calls();
    if (c.escape) {
      s.press(GDK_KEY_Escape);
    } else {
      json at = eval_json(s,
                          "(r => [r.left + r.width / 2, r.top + r.height / 2])(document."
                          "querySelector('.wenu-search-clear').getBoundingClientRect())");
      s.click_at(at[0].get<double>(), at[1].get<double>());
    }
    ASSERT_TRUE(s.wait_for(std::string(kEntries) + " === 3"));
    EXPECT_EQ(s.count("history"), 1u);
    EXPECT_EQ(s.calls().back().args, R"({"query":""})");
    EXPECT_EQ(eval_json(s, "document.querySelector('.wenu-search').value"), "");
    EXPECT_TRUE(focus_on(s, {"wenu-search", ""}));
    EXPECT_EQ(eval_json(s, "window.left"), 0) << "the focus left the box";
    EXPECT_EQ(eval_json(s, kClearShown), false);
  }
}

// With text in the box, Tab passes the clear button by: the newest entry is next.
TEST_F(PageTest, TabFromTheSearchBoxPassesTheClearButtonBy) {
  Session& s = session();
  ASSERT_TRUE(
      write_history(s.history_path(), {{"pear tart", "Notes", 30}, {"pearl barley", "Notes", 10}}));
  ASSERT_TRUE(s.open_args({"--history"}));
  ASSERT_TRUE(s.wait_for(std::string(kEntries) + " === 2"));
  ASSERT_TRUE(s.show_focused());
  type_keys(s, "pearl");
  ASSERT_TRUE(s.wait_for(std::string(kEntries) + " === 1"));
  ASSERT_EQ(eval_json(s, kClearShown), true);
  s.press(GDK_KEY_Tab);
  EXPECT_TRUE(focus_on(s, {"wenu-entry", "pearl barley"}));
  s.press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(focus_on(s, {"wenu-search", ""}));
}

}  // namespace
}  // namespace wenu_page_test
