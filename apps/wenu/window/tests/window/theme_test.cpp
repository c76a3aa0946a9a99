// The window follows the desktop's light or dark preference: a stand-in settings
// portal on a private session bus answers Read and sends SettingChanged.
#include "harness.h"
#include "main/window_setup.h"
#include "portal_stand_in.h"
#include "shell/gobject_ptr.h"
#include "shell/testing/shell_testing.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The toolkit-wide flag this test treats as the window's theme.
gboolean prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

const char* background(gboolean dark) {
  return dark ? wenu_main::kDarkBackground : wenu_main::kLightBackground;
}

void send_change(GDBusConnection* bus, const char* ns, const char* key, GVariant* value) {
  // A null destination broadcasts the signal; flushing sends it before the test starts spinning
  // the loop.
  g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop",
                                "org.freedesktop.portal.Settings", "SettingChanged",
                                g_variant_new("(ssv)", ns, key, value), nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

TEST(Theme, FollowsThePortalAtStartAndOnChange) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  std::string display = std::getenv("DISPLAY");
  auto private_bus = wenu_shell::GObjectPtr<GTestDBus>::adopt(g_test_dbus_new(G_TEST_DBUS_NONE));
  // g_test_dbus_up points the session bus address at the private daemon, so the session bus
  // fetched below, and any later lookup in this process, is the private one.
  g_test_dbus_up(private_bus.get());
  setenv("DISPLAY", display.c_str(), 1);  // the bus helper unsets it; the web process needs it
  auto bus = wenu_shell::GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  ASSERT_NE(bus.get(), nullptr);

  // Kept in an optional so it can be destroyed at the end, before the bus connection and the
  // private daemon go.
  std::optional<wenu_test::PortalStandIn> portal;
  portal.emplace();
  ASSERT_TRUE(portal->registered());
  portal->answer(1, wenu_test::PortalStandIn::Answer::at_once);
  ASSERT_TRUE(portal->own());

  ASSERT_FALSE(prefers_dark()) << "the toolkit's default here is light";
  // Static, so the compressed bytes the table points into outlive the app.
  static const wenu_test::TestAssets assets({
      {"/settings.html", "text/html", "<!doctype html><html><body>theme</body></html>"},
  });
  // The handler refuses every command; this test needs none.
  auto app = wenu_test::make_app(assets.table(), [](wenu_shell::Invoke&) { return false; });
  ASSERT_TRUE(app);
  wenu_shell::WindowSpec spec;
  spec.label = "main";
  spec.url = "settings.html";
  spec.light_background = wenu_main::kLightBackground;
  spec.dark_background = wenu_main::kDarkBackground;
  auto window = app->build_window(spec);
  ASSERT_TRUE(window);
  WebKitWebView* view = wenu_shell::web_view_of(*window);
  GtkWidget* toplevel = GTK_WIDGET(wenu_shell::gtk_window_of(*window));
  ASSERT_TRUE(wenu_test::wait_loaded(view));

  // Read at start: dark.
  ASSERT_TRUE(wenu_test::spin_until([] { return prefers_dark(); }, 10));
  const char* query = "return matchMedia('(prefers-color-scheme: dark)').matches";
  EXPECT_TRUE(wenu_test::spin_until([&] { return wenu_test::run_js(view, query) == "true"; }, 5));
  EXPECT_EQ(wenu_test::view_background(view), wenu_main::kDarkBackground);
  EXPECT_EQ(wenu_test::window_background(toplevel), wenu_main::kDarkBackground);

  struct Step {
    const char* ns;
    const char* key;
    GVariant* value;
    gboolean dark;
  };
  // Traced in order: 2 is light; an accent-color key and a foreign namespace are ignored; a string
  // value leaves it light; 1 is dark; 7 is not dark; a value wrapped in one more variant is still
  // read as 1, dark; 0 ends light. The floating values are consumed by the (ssv) tuple in
  // send_change.
  const Step steps[] = {
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2), FALSE},
      {"org.freedesktop.appearance", "accent-color", g_variant_new_uint32(1), FALSE},
      {"org.example.other", "color-scheme", g_variant_new_uint32(1), FALSE},
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_string("dark"), FALSE},
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1), TRUE},
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(7), FALSE},
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_variant(g_variant_new_uint32(1)),
       TRUE},
      {"org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(0), FALSE},
  };
  for (const Step& step : steps) {
    send_change(bus.get(), step.ns, step.key, step.value);
    // Signals arrive in order: a step that must change nothing is followed by one that
    // changes the value, whose arrival shows the earlier one has been seen.
    wenu_test::spin_until([&] { return prefers_dark() == step.dark; }, 10);
    // A short extra wait gives a change that should not happen the chance to show.
    wenu_test::spin_for(0.1);
    EXPECT_EQ(prefers_dark(), step.dark) << step.ns << " " << step.key;
    // The background follows the theme.
    EXPECT_EQ(wenu_test::view_background(view), background(step.dark))
        << step.ns << " " << step.key;
    EXPECT_EQ(wenu_test::window_background(toplevel), background(step.dark))
        << step.ns << " " << step.key;
  }
  // The page's media query follows back to light after the last step, 0.
  EXPECT_TRUE(wenu_test::spin_until([&] { return wenu_test::run_js(view, query) == "false"; }, 5));

  // A background that is not a colour: the window is not built, and says why.
  wenu_shell::WindowSpec bad = spec;
  bad.label = "bad";
  // g is not a hex digit, so this is not a colour.
  bad.dark_background = "#1c1b1g";
  auto refused = app->build_window(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the background #1c1b1g of window bad is not a colour");
  // The refused window leaves no entry under its label.
  EXPECT_EQ(wenu_shell::find_window(*app, "bad"), nullptr);

  // Torn down in order: the app, then the portal's registration and name, then the connection, and
  // only then the private daemon.
  app.reset();
  portal.reset();
  bus.reset();
  g_test_dbus_stop(private_bus.get());
  private_bus.reset();
}

}  // namespace
