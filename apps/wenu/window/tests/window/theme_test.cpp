// The window follows the desktop's light or dark preference: a stand-in settings
// portal on a private session bus answers Read and sends SettingChanged.
#include "harness.h"
#include "shell/gobject_ptr.h"
#include "shell/testing/shell_testing.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kPortalXml[] =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
    "</interface></node>";

guint32 portal_scheme = 1;  // what Read answers; the test changes it

void portal_call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &ns, &key);
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(ns, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "no such setting");
    return;
  }
  // The portal wraps the value twice.
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(portal_scheme))));
}

gboolean prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

void send_change(GDBusConnection* bus, const char* ns, const char* key, GVariant* value) {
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
  g_test_dbus_up(private_bus.get());
  setenv("DISPLAY", display.c_str(), 1);  // the bus helper unsets it; the web process needs it
  auto bus = wenu_shell::GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  ASSERT_NE(bus.get(), nullptr);

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
  GDBusInterfaceVTable vtable{portal_call_cb, nullptr, nullptr, {}};
  ASSERT_NE(
      g_dbus_connection_register_object(bus.get(), "/org/freedesktop/portal/desktop",
                                        node->interfaces[0], &vtable, nullptr, nullptr, nullptr),
      0u);
  bool owned = false;
  g_bus_own_name_on_connection(
      bus.get(), "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) { *static_cast<bool*>(data) = true; },
      nullptr, &owned, nullptr);
  ASSERT_TRUE(wenu_test::spin_until([&] { return owned; }, 10));

  ASSERT_FALSE(prefers_dark()) << "the toolkit's default here is light";
  static const wenu_test::TestAssets assets({
      {"/settings.html", "text/html", "<!doctype html><html><body>theme</body></html>"},
  });
  auto app = wenu_test::make_app(assets.table(), [](wenu_shell::Invoke&) { return false; });
  ASSERT_TRUE(app);
  wenu_shell::WindowSpec spec;
  spec.label = "main";
  spec.url = "settings.html";
  auto window = app->build_window(spec);
  ASSERT_TRUE(window);
  WebKitWebView* view = wenu_shell::web_view_of(*window);
  ASSERT_TRUE(wenu_test::wait_loaded(view));

  // Read at start: dark.
  ASSERT_TRUE(wenu_test::spin_until([] { return prefers_dark(); }, 10));
  const char* query = "return matchMedia('(prefers-color-scheme: dark)').matches";
  EXPECT_TRUE(wenu_test::spin_until([&] { return wenu_test::run_js(view, query) == "true"; }, 5));

  struct Step {
    const char* ns;
    const char* key;
    GVariant* value;
    gboolean dark;
  };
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
    wenu_test::spin_for(0.1);
    EXPECT_EQ(prefers_dark(), step.dark) << step.ns << " " << step.key;
  }
  EXPECT_TRUE(wenu_test::spin_until([&] { return wenu_test::run_js(view, query) == "false"; }, 5));

  app.reset();
  g_dbus_node_info_unref(node);
  bus.reset();
  g_test_dbus_stop(private_bus.get());
  private_bus.reset();
}

}  // namespace
