// Each view's accessibility tree read whole, as screen readers, magnifiers and
// inspection tools read it while they walk it.
#include "tests/page/page_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace wenu_page_test {
namespace {

using nlohmann::json;

// Every node's role, name, states and extents, and of every node with a text
// interface its text, caret offset and selections: the view's web process is the
// same one afterwards, and its page was not loaded again. The text fields show as
// assistive technology sees them.
TEST_F(PageTest, ReadingTheWholeTreeOfEachViewKeepsItsWebProcess) {
  struct View {
    std::string name;
    std::vector<std::string_view> args;
    std::string drawn;
    std::string typed;  // typed into the focused box before the walk
    json fields;        // the editable text fields: role, name, placeholder, computed role
  };
  // The one text field of a view, an entry to assistive technology.
  auto field = [](const std::string& name, const std::string& placeholder,
                  const std::string& computed_role) {
    return json::array({{{"role", "entry"},
                         {"name", name},
                         {"placeholder", placeholder},
                         {"computed_role", computed_role}}});
  };
  const json search_box = field("Search", "Search", "searchbox");
  const std::vector<View> views = {
      {"settings", {}, ".brinn-row", "", json::array()},
      {"history", {"--history"}, ".wenu-entry", "", search_box},
      {"history, searching", {"--history"}, ".wenu-entry", "pear", search_box},
      {"welcome",
       {"--welcome"},
       ".wenu-preset",
       "",
       field("Try it", "Hold Right Alt to talk, or tap it to start and stop", "textbox")},
  };
  Session& s = session();
  ASSERT_TRUE(write_history(s.history_path(),
                            {{"apple pie", "Notes", 60}, {"pear tart", std::nullopt, 30}}));
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    ASSERT_TRUE(s.open_args(view.args));
    ASSERT_TRUE(s.wait_for("document.querySelector('" + view.drawn + "')"));
    // Focused as a user has it: the history view's caret in its search box.
    ASSERT_TRUE(s.show_focused());
    type_keys(s, view.typed);
    if (!view.typed.empty()) {
      ASSERT_TRUE(s.wait_for("document.querySelectorAll('.wenu-entry').length === 1"));
    }
    const pid_t before = s.web_process();
    ASSERT_NE(before, 0) << "no web process of the window";
    ASSERT_EQ(eval_json(s, "window.walked = true"), true);

    ChildResult child = run_child(
        {WENU_A11Y_PYTHON, WENU_A11Y_READ_SCRIPT, std::to_string(static_cast<long>(::getpid()))});
    ASSERT_TRUE(child.exited) << child.err;
    ASSERT_EQ(child.status, 0) << child.err;

    EXPECT_EQ(s.eval("window.walked === true"), "true") << "the page was loaded again";
    EXPECT_EQ(s.web_process(), before) << "the web process ended";
    json read = json::parse(child.out);
    EXPECT_EQ(read["failed"], json::array()) << "reads that failed";
    EXPECT_GT(read["texts"].get<int>(), 0) << child.out;
    EXPECT_EQ(read["fields"], view.fields);
  }
}

}  // namespace
}  // namespace wenu_page_test
