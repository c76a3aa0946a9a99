// The desktop's light or dark preference, read from the settings portal without
// blocking, and followed while the application runs.
#include "shell/app_impl.h"

#include <gio/gio.h>

namespace wenu_shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

}  // namespace

struct ThemeFollower::State {
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  gboolean toolkit_default = FALSE;
  int refs = 1;  // the follower, and one for each pending operation or subscription

  State* ref() {
    ++refs;
    return this;
  }
  static void unref(gpointer data) {
    auto* state = static_cast<State*>(data);
    if (--state->refs > 0)
      return;
    if (state->bus)
      g_object_unref(state->bus);
    g_object_unref(state->cancellable);
    delete state;
  }
  bool gone() const { return g_cancellable_is_cancelled(cancellable); }

  // 1 prefers dark, 2 prefers light, anything else: the toolkit's default.
  void apply(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
      GVariant* next = g_variant_get_variant(inner);
      g_variant_unref(inner);
      inner = next;
    }
    gboolean dark = toolkit_default;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
      guint32 scheme = g_variant_get_uint32(inner);
      if (scheme == 1)
        dark = TRUE;
      if (scheme == 2)
        dark = FALSE;
    }
    g_variant_unref(inner);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  static void read_cb(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    auto* state = static_cast<State*>(data);
    if (!reply) {
      // No portal, or going away: the toolkit's default stays.
      g_error_free(error);
    } else {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      if (!state->gone())
        state->apply(value);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    unref(state);
  }

  static void changed_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
      return;
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    auto* state = static_cast<State*>(data);
    if (!state->gone() && g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
      state->apply(value);
    }
    g_variant_unref(value);
  }

  static void bus_cb(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    auto* state = static_cast<State*>(data);
    if (!bus) {
      g_error_free(error);  // cancelled, or no session bus
    } else if (state->gone()) {
      g_object_unref(bus);
    } else {
      state->bus = bus;
      state->subscription = g_dbus_connection_signal_subscribe(
          bus, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
          G_DBUS_SIGNAL_FLAGS_NONE, changed_cb, state->ref(), unref);
      g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "Read",
                             g_variant_new("(ss)", kAppearance, kColorScheme),
                             G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, state->cancellable,
                             read_cb, state->ref());
    }
    unref(state);
  }
};

ThemeFollower::ThemeFollower() : state_(new State) {
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &state_->toolkit_default, nullptr);
  g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable, State::bus_cb, state_->ref());
}

ThemeFollower::~ThemeFollower() {
  g_cancellable_cancel(state_->cancellable);
  if (state_->bus && state_->subscription) {
    g_dbus_connection_signal_unsubscribe(state_->bus, state_->subscription);
  }
  State::unref(state_);
}

}  // namespace wenu_shell
