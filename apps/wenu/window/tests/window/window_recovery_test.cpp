// The program's window when its web process dies: the same page comes back in the
// same view and answers commands; a page whose process keeps dying closes the window.
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "harness.h"
#include "main/app_main.h"
#include "main/window_setup.h"
#include "shell/testing/shell_testing.h"

#include <brinn/stand_ins.h>
#include <wenu_page_assets.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The live web process among this process's children, or 0.
pid_t web_process() {
  const std::vector<pid_t> found = brinn::testing::live_children("WebKitWebProces");
  return found.empty() ? 0 : found.front();
}

// Waits for a live web process other than old.
pid_t next_web_process(pid_t old) {
  pid_t found = 0;
  wenu_test::spin_until(
      [&] {
        found = web_process();
        return found != 0 && found != old;
      },
      15);
  return found != old ? found : 0;
}

TEST(WebProcessEnd, ThePageComesBackAndAPageThatKeepsDyingClosesTheWindow) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  wenu_main::StartChoice choice = wenu_main::choose_start({});
  auto app = wenu_test::make_app(wenu_page::assets(), wenu_window::dispatch_command,
                                 wenu_test::program_builder(choice));
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->run_setup());
  wenu_shell::Window window = wenu_shell::find_window(*app, "main");
  ASSERT_TRUE(window);
  GtkWidget* widget = GTK_WIDGET(wenu_shell::gtk_window_of(window));
  WebKitWebView* view = wenu_shell::web_view_of(window);
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_mapped(widget); }));
  const std::string uri = webkit_web_view_get_uri(view);

  // Moved away from the centre: a `ready` from the reloaded page must not move it back.
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  gtk_window_move(GTK_WINDOW(widget), 7, 9);
  wenu_test::spin_until(
      [&] {
        int x = 0, y = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        return x == 7 && y == 9;
      },
      2);

  pid_t first = web_process();
  ASSERT_NE(first, 0) << "no web process among the children";
  ASSERT_EQ(kill(first, SIGKILL), 0);
  pid_t second = next_web_process(first);
  ASSERT_NE(second, 0) << "no new web process after the first one was killed";
  ASSERT_TRUE(wenu_test::wait_loaded(view));
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), uri);
  EXPECT_TRUE(wenu_test::spin_until(
      [&] {
        return wenu_test::run_js(
                   view, "return document.getElementById('app').children.length > 0") == "true";
      },
      10))
      << "the page did not draw its view again";
  // A bridge round trip to the handler and back.
  EXPECT_EQ(wenu_test::run_js(view,
                              "const page = await window.webkit.messageHandlers.wenu.postMessage("
                              "{command: 'settings', args: {}});"
                              "return typeof page === 'object' && page !== null"),
            "true");
  wenu_test::spin_for(0.3);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  EXPECT_TRUE(gtk_widget_get_visible(widget));

  // Two more ends within the minute are reloaded too; the fourth closes the window.
  pid_t current = second;
  for (int end = 2; end <= 3; ++end) {
    ASSERT_EQ(kill(current, SIGKILL), 0);
    pid_t next = next_web_process(current);
    ASSERT_NE(next, 0) << "no new web process after end " << end;
    ASSERT_TRUE(wenu_shell::find_window(*app, "main")) << "closed after end " << end;
    // WebKit stops the whole program when a web process dies before it has
    // reported in, so each one is killed only once its page has loaded.
    ASSERT_TRUE(wenu_test::wait_loaded(view)) << "the page did not load after end " << end;
    current = next;
  }
  ASSERT_EQ(kill(current, SIGKILL), 0);
  EXPECT_TRUE(wenu_test::spin_until([&] { return !wenu_shell::find_window(*app, "main"); }, 10))
      << "the window stayed open after the fourth end within a minute";
  wenu_test::spin_for(0.5);
  EXPECT_EQ(web_process(), 0) << "a web process was started after the window closed";
}

}  // namespace
