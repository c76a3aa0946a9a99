// A page that never calls `ready`: the window is shown by the fallback after 6 s,
// and a late `ready` then changes nothing.
#include "commands/dispatch.h"
#include "commands/ready.h"
#include "harness.h"
#include "main/app_main.h"
#include "main/window_setup.h"
#include "shell/testing/shell_testing.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

// CLOCK_MONOTONIC seconds as a double, so a change of the wall clock cannot alter the measured
// wait.
double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

TEST(Fallback, ShowsTheWindowAfterSixSecondsWhenThePageNeverReports) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  static const wenu_test::TestAssets assets({
      {"/settings.html", "text/html",
       "<!doctype html><html><body><main id=\"app\">never ready</main></body></html>"},
  });
  wenu_main::StartChoice choice = wenu_main::choose_start({});
  wenu_shell::Builder builder;
  builder.setup([choice](wenu_shell::App& app) { return wenu_main::setup_window(app, choice); });
  auto app = wenu_test::make_app(assets.table(), wenu_window::dispatch_command, std::move(builder));
  ASSERT_TRUE(app);
  // The time is taken before run_setup, so the elapsed time counts from before the window exists.
  double start = monotonic_seconds();
  ASSERT_TRUE(app->run_setup());
  wenu_shell::Window window = wenu_shell::find_window(*app, "main");
  ASSERT_TRUE(window);
  GtkWidget* widget = GTK_WIDGET(wenu_shell::gtk_window_of(window));
  WebKitWebView* view = wenu_shell::web_view_of(window);

  ASSERT_TRUE(wenu_test::wait_loaded(view));
  // The page has loaded but never sent ready, so the window must still be hidden.
  EXPECT_FALSE(gtk_widget_get_visible(widget)) << "shown before the fallback";

  // 15 s leaves room above the 6 s fallback.
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_visible(widget); }, 15));
  EXPECT_GE(monotonic_seconds() - start, 6.0);
  EXPECT_TRUE(wenu_window::window_shown.load());

  // `ready` after the fallback: null, and the window is neither moved nor hidden.
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_mapped(widget); }));
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // A known position, so a later move by ready would show in the origin.
  gtk_window_move(GTK_WINDOW(widget), 3, 5);
  // Its result is not asserted; the origin is checked again after ready.
  wenu_test::spin_until(
      [&] {
        int x = 0, y = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        return x == 3 && y == 5;
      },
      2);
  // The ready command's reply comes back as JSON null.
  EXPECT_EQ(wenu_test::run_js(view,
                              "return await window.webkit.messageHandlers.wenu.postMessage("
                              "{command: 'ready', args: {}})"),
            "null");
  // Gives a move or hide caused by ready time to land before the checks.
  wenu_test::spin_for(0.3);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk_window, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 5);
  EXPECT_TRUE(gtk_widget_get_visible(widget));
}

}  // namespace
