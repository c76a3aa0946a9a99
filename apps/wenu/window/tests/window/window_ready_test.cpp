// The program's window on the real page: hidden until the page calls `ready`, then
// centred and shown at the start choice's size. WENU_TEST_ARGS holds the arguments.
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "commands/ready.h"
#include "harness.h"
#include "main/app_main.h"
#include "main/window_setup.h"
#include "shell/testing/shell_testing.h"

#include <wenu_page_assets.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// WENU_TEST_ARGS is split on whitespace. If it is unset or blank there are no arguments, which
// expected_for maps to the settings view.
std::vector<std::string> test_args() {
  std::vector<std::string> args;
  const char* text = std::getenv("WENU_TEST_ARGS");
  std::istringstream in(text ? text : "");
  for (std::string word; in >> word;)
    args.push_back(word);
  return args;
}

// The view name expected in the page URI's view query, and the size gtk_window_get_size should
// report once the window is shown.
struct Expected {
  const char* view;
  int width;
  int height;
};

// The whole list is scanned for --welcome before --history, so --welcome wins wherever it appears.
// For example, {"--history","--welcome"} gives welcome at 460 x 590, and no flag gives settings at
// 380 x 560.
Expected expected_for(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--welcome")
      return {"welcome", 460, 590};
  }
  for (const auto& a : args) {
    if (a == "--history")
      return {"history", 380, 560};
  }
  return {"settings", 380, 560};
}

TEST(ProgramWindow, HiddenUntilReadyThenCentredAndShownOnce) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  std::vector<std::string> args = test_args();
  // These views point into the strings held by args, so args must stay unchanged while
  // choose_start reads them.
  std::vector<std::string_view> views(args.begin(), args.end());
  wenu_main::StartChoice choice = wenu_main::choose_start(views);
  Expected expected = expected_for(args);

  wenu_shell::Builder builder;
  builder.manage(
      wenu_window::AppState{brinn::AppDirs::make("Wenu"), brinn::Words::load("wenu", "en")});
  builder.setup([choice](wenu_shell::App& app) { return wenu_main::setup_window(app, choice); });
  // Notes whether the page's `ready` call is what made the window visible.
  GtkWidget* shown_widget = nullptr;
  int ready_calls = 0;
  bool shown_by_ready = false;
  // The handler records visibility before dispatching and checks it again after each `ready`.
  // shown_by_ready is set only when that call turned the window from hidden to visible. While
  // shown_widget is still null, nothing counts as shown.
  auto handler = [&](wenu_shell::Invoke& call) {
    bool before = shown_widget && gtk_widget_get_visible(shown_widget);
    bool handled = wenu_window::dispatch_command(call);
    if (call.command() == "ready") {
      ++ready_calls;
      if (!before && shown_widget && gtk_widget_get_visible(shown_widget))
        shown_by_ready = true;
    }
    return handled;
  };
  auto app = wenu_test::make_app(wenu_page::assets(), handler, std::move(builder));
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->run_setup());

  wenu_shell::Window window = wenu_shell::find_window(*app, "main");
  ASSERT_TRUE(window);
  GtkWindow* gtk = wenu_shell::gtk_window_of(window);
  WebKitWebView* view = wenu_shell::web_view_of(window);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(gtk)));
  EXPECT_FALSE(wenu_window::window_shown.load());
  EXPECT_STREQ(gtk_window_get_title(gtk), "Wenu");
  // This is set only after the hidden-state checks. From here on the handler compares visibility
  // around each `ready`.
  shown_widget = GTK_WIDGET(gtk);

  // The page draws its view and calls `ready`.
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(gtk)); }));
  // If the window became visible with no `ready` call causing the change, something else showed
  // it.
  EXPECT_TRUE(shown_by_ready) << "shown by the fallback, not by the page";
  EXPECT_EQ(ready_calls, 1);
  EXPECT_TRUE(wenu_window::window_shown.load());
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view)),
            std::string("wenu://localhost/settings.html?view=") + expected.view);
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(gtk)); }));
  // A short extra spin lets the size and position settle after mapping.
  wenu_test::spin_for(0.2);

  int width = 0;
  int height = 0;
  gtk_window_get_size(gtk, &width, &height);
  EXPECT_EQ(width, expected.width);
  EXPECT_EQ(height, expected.height);

  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk));
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(gtk)), gdk_window);
  ASSERT_NE(monitor, nullptr);
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  // Allowing 2 pixels either way: with a work area of 0,0 1920 x 1080 and a 380 x 560 window, x is
  // (1920-380)/2 = 770 and y is (1080-560)/2 = 260.
  EXPECT_NEAR(x, area.x + (area.width - expected.width) / 2, 2);
  EXPECT_NEAR(y, area.y + (area.height - expected.height) / 2, 2);

  // The page drew the chosen view before it reported ready.
  std::string drawn =
      wenu_test::run_js(view, "return document.getElementById('app').children.length > 0");
  EXPECT_EQ(drawn, "true");

  // A second `ready` answers null and neither moves nor hides the window.
  gtk_window_move(gtk, 7, 9);
  // The result is not asserted, because the origin checks after the second `ready` test the same
  // thing.
  wenu_test::spin_until(
      [&] {
        int nx = 0, ny = 0;
        gdk_window_get_origin(gdk_window, &nx, &ny);
        return nx == 7 && ny == 9;
      },
      2);
  // This posts through the page's message handler just as the page itself does, and awaits the
  // reply.
  std::string again =
      wenu_test::run_js(view,
                        "return await window.webkit.messageHandlers.wenu.postMessage("
                        "{command: 'ready', args: {}})");
  EXPECT_EQ(again, "null");
  wenu_test::spin_for(0.3);
  gdk_window_get_origin(gdk_window, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtk)));

  // The toolkit keeps the minimum inner size.
  gtk_window_resize(gtk, 100, 100);
  wenu_test::spin_for(0.3);
  gtk_window_get_size(gtk, &width, &height);
  EXPECT_GE(width, 320);
  EXPECT_GE(height, 420);
}

}  // namespace
