// The desktop's light or dark preference, read from the settings portal without
// blocking, and followed while the application runs.
#include "shell/app_impl.h"

#include <gio/gio.h>

#include <functional>
#include <new>
#include <utility>

// The follower's state lives in a GLib reference-counted box.
template <>
struct brinn::GRefTraits<wenu_shell::ThemeFollower::State> : brinn::GRcBoxTraits {};

namespace wenu_shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

}  // namespace

struct ThemeFollower::State {
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GObjectPtr<GDBusConnection> bus;
  guint subscription = 0;
  gboolean toolkit_default = FALSE;
  // Whether the desktop has answered, or cannot: no bus, no portal, an error.
  bool answered = false;
  std::function<void()> on_answer;

  // References: the follower's, and one for each pending operation or subscription.
  static State* make() { return new (g_rc_box_alloc0(sizeof(State))) State(); }
  // One more reference, handed to a callback as its data.
  State* ref() { return GObjectPtr<State>::ref(this).release(); }
  static void unref(gpointer data) { GObjectPtr<State>::adopt(static_cast<State*>(data)); }
  // Gives back the reference an operation held once its callback has ended.
  static GObjectPtr<State> hold(gpointer data) {
    return GObjectPtr<State>::adopt(static_cast<State*>(data));
  }
  bool gone() const { return g_cancellable_is_cancelled(cancellable.get()); }

  void answer_in() {
    if (answered || gone())
      return;
    answered = true;
    if (on_answer)
      on_answer();
  }

  // 1 prefers dark, 2 prefers light, anything else: the toolkit's default.
  void apply(GVariant* value) {
    auto inner = GObjectPtr<GVariant>::ref(value);
    while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT))
      inner = GObjectPtr<GVariant>::adopt(g_variant_get_variant(inner.get()));
    gboolean dark = toolkit_default;
    if (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) {
      guint32 scheme = g_variant_get_uint32(inner.get());
      if (scheme == 1)
        dark = TRUE;
      if (scheme == 2)
        dark = FALSE;
    }
    inner.reset();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }

  static void read_cb(GObject* source, GAsyncResult* result, gpointer data) {
    GObjectPtr<State> held = hold(data);
    State* state = held.get();
    GErrorPtr error;
    auto reply = GObjectPtr<GVariant>::adopt(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    // No reply: no portal, or going away, and the toolkit's default stays.
    if (reply) {
      GObjectPtr<GVariant> value;
      g_variant_get(reply.get(), "(v)", value.out());
      if (!state->gone())
        state->apply(value.get());
    }
    state->answer_in();
  }

  static void changed_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
      return;
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GObjectPtr<GVariant> value;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, value.out());
    auto* state = static_cast<State*>(data);
    if (!state->gone() && g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
      state->apply(value.get());
    }
  }

  static void bus_cb(GObject*, GAsyncResult* result, gpointer data) {
    GObjectPtr<State> held = hold(data);
    State* state = held.get();
    GErrorPtr error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, error.out()));
    // No bus: cancelled, or no session bus, and nothing to wait for.
    if (!bus) {
      state->answer_in();
      return;
    }
    if (!state->gone()) {
      state->bus = std::move(bus);
      state->subscription = g_dbus_connection_signal_subscribe(
          state->bus.get(), kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
          G_DBUS_SIGNAL_FLAGS_NONE, changed_cb, state->ref(), unref);
      // The call sinks the floating parameters.
      g_dbus_connection_call(state->bus.get(), kPortal, kPortalPath, kSettings, "Read",
                             g_variant_new("(ss)", kAppearance, kColorScheme),
                             G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
                             state->cancellable.get(), read_cb, state->ref());
    }
  }
};

ThemeFollower::ThemeFollower(std::function<void()> answered) : state_(State::make()) {
  state_->on_answer = std::move(answered);
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &state_->toolkit_default, nullptr);
  g_bus_get(G_BUS_TYPE_SESSION, state_->cancellable.get(), State::bus_cb, state_->ref());
}

bool ThemeFollower::answered() const {
  return state_->answered;
}

ThemeFollower::~ThemeFollower() {
  g_cancellable_cancel(state_->cancellable.get());
  if (state_->bus && state_->subscription) {
    g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->subscription);
  }
  State::unref(state_);
}

}  // namespace wenu_shell
