// The page's `ready` waits for the desktop's light or dark answer, but a portal that
// never answers, is absent or is broken does not keep the window hidden: the window
// still shows, by `ready` (not by the fallback), in the toolkit's default light theme.
// WENU_TEST_PORTAL says what the stand-in portal does: never, absent, error, wrong_type.
#include "commands/dispatch.h"
#include "commands/ready.h"
#include "harness.h"
#include "main/app_main.h"
#include "main/window_setup.h"
#include "portal_stand_in.h"
#include "shell/testing/shell_testing.h"

#include <wenu_page_assets.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using PortalAnswer = wenu_test::PortalStandIn::Answer;

TEST(ThemeWait, AQuietOrBrokenPortalDoesNotHoldTheWindow) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  struct Mode {
    const char* name;
    bool owned;  // whether the portal's name is on the bus at all
    PortalAnswer answer;
  };
  const Mode modes[] = {
      {"never", true, PortalAnswer::never},
      {"absent", false, PortalAnswer::at_once},
      {"error", true, PortalAnswer::error},
      {"wrong_type", true, PortalAnswer::wrong_type},
  };
  const char* wanted = std::getenv("WENU_TEST_PORTAL");
  const Mode* mode = nullptr;
  for (const Mode& m : modes) {
    if (wanted && std::string(wanted) == m.name)
      mode = &m;
  }
  ASSERT_NE(mode, nullptr) << "WENU_TEST_PORTAL names no portal behaviour";
  wenu_test::PortalStandIn portal;
  ASSERT_TRUE(portal.registered());
  portal.answer(1, mode->answer);
  if (mode->owned) {
    ASSERT_TRUE(portal.own());
  }

  wenu_main::StartChoice choice = wenu_main::choose_start({});
  // Notes whether the page's `ready` took the shown flag: then the fallback cannot show
  // the window, and only ready's own show can.
  int ready_calls = 0;
  bool taken_by_ready = false;
  auto handler = [&](wenu_shell::Invoke& call) {
    bool before = wenu_window::window_shown.load();
    bool handled = wenu_window::dispatch_command(call);
    if (call.command() == "ready") {
      ++ready_calls;
      taken_by_ready = !before && wenu_window::window_shown.load();
    }
    return handled;
  };
  auto app = wenu_test::make_app(wenu_page::assets(), handler, wenu_test::program_builder(choice));
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->run_setup());
  wenu_shell::Window window = wenu_shell::find_window(*app, "main");
  ASSERT_TRUE(window);
  GtkWidget* widget = GTK_WIDGET(wenu_shell::gtk_window_of(window));
  WebKitWebView* view = wenu_shell::web_view_of(window);

  ASSERT_TRUE(wenu_test::spin_until([&] { return ready_calls > 0; }));
  EXPECT_TRUE(taken_by_ready) << "the fallback showed the window before the page was ready";
  EXPECT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_mapped(widget); }))
      << "ready never showed the window";
  EXPECT_EQ(ready_calls, 1);
  EXPECT_EQ(portal.reads(), mode->owned ? 1 : 0);

  EXPECT_EQ(wenu_test::view_background(view), wenu_main::kLightBackground);
  EXPECT_EQ(wenu_test::window_background(widget), wenu_main::kLightBackground);
  EXPECT_EQ(wenu_test::run_js(view, "return matchMedia('(prefers-color-scheme: dark)').matches"),
            "false");
}

}  // namespace
