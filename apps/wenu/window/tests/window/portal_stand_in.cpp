/*
 * Answers the settings portal's Read of the colour scheme on the session bus with whatever
 * answer() last chose. The constructor only registers the object; own() then takes the well-known
 * name, and the destructor answers held calls, releases the name and unregisters, in that order.
 * Each matching Read bumps reads_ and is answered at once, or, for late and never, kept in held_
 * with its due time. Late calls also start a timer whose due_cb answers every held call already
 * due, and drop_held answers whatever is left with an error.
 */
#include "portal_stand_in.h"

#include <vector>

namespace wenu_test {

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";

const char kPortalXml[] =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
    "</interface></node>";

// The portal wraps the value twice. Takes over the invocation.
void return_scheme(GDBusMethodInvocation* invocation, guint32 scheme) {
  // The reply has type (v), whose variant holds another variant holding the uint32.
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
}

// One call of the bus daemon: its reply, or null.
wenu_shell::GObjectPtr<GVariant> bus_call(GDBusConnection* bus, const char* method,
                                          GVariant* parameters) {
  // No error is asked for, so a failed call or a 5000 ms timeout just yields null.
  return wenu_shell::GObjectPtr<GVariant>::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
}

}  // namespace

PortalStandIn::PortalStandIn()
    : bus_(wenu_shell::GObjectPtr<GDBusConnection>::adopt(
          g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
  if (!bus_)
    return;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
  GDBusInterfaceVTable vtable{call_cb, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_.get(), kPath, node->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

PortalStandIn::~PortalStandIn() {
  drop_held();
  disown();
  if (registration_)
    g_dbus_connection_unregister_object(bus_.get(), registration_);
}

bool PortalStandIn::own() {
  if (!bus_)
    return false;
  // Flag 4 is the D-Bus do-not-queue flag: a name held by another owner fails at once rather than
  // queueing.
  auto reply = bus_call(bus_.get(), "RequestName", g_variant_new("(su)", kName, 4u));
  guint32 result = 0;
  if (reply)
    g_variant_get(reply.get(), "(u)", &result);
  owned_ = result == 1 || result == 4;  // primary owner, or already it
  return owned_;
}

void PortalStandIn::disown() {
  if (owned_)
    bus_call(bus_.get(), "ReleaseName", g_variant_new("(s)", kName));
  owned_ = false;
}

void PortalStandIn::answer(guint32 scheme, Answer when, guint delay_ms) {
  scheme_ = scheme;
  when_ = when;
  delay_ms_ = delay_ms;
}

void PortalStandIn::drop_held() {
  // Timers go first, so no due_cb can run for a call that is answered here.
  for (guint timer : timers_)
    g_source_remove(timer);
  timers_.clear();
  for (Held& held : held_) {
    // release() hands the held reference to the return call, which takes it over.
    g_dbus_method_invocation_return_dbus_error(held.invocation.release(),
                                               "org.freedesktop.portal.Error.Failed", "gone");
  }
  held_.clear();
}

void PortalStandIn::call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<PortalStandIn*>(data);
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  // The type is checked first; on other arguments ns and key stay null and the call falls to
  // NotFound.
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)")))
    g_variant_get(parameters, "(&s&s)", &ns, &key);
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(ns, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "no such setting");
    return;
  }
  // Only colour-scheme reads are counted.
  ++self->reads_;
  switch (self->when_) {
    case Answer::at_once:
      return_scheme(invocation, self->scheme_);
      return;
    case Answer::error:
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.Failed",
                                                 "broken");
      return;
    case Answer::wrong_type:
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "dark"));
      return;
    case Answer::late:
    case Answer::never:
      break;
  }
  // Answer::never keeps the maximum due time, so due_cb never answers it and only drop_held can.
  gint64 due = G_MAXINT64;
  if (self->when_ == Answer::late) {
    due = g_get_monotonic_time() + gint64(self->delay_ms_) * 1000;
    self->timers_.push_back(g_timeout_add(self->delay_ms_, due_cb, self));
  }
  self->held_.push_back(
      Held{wenu_shell::GObjectPtr<GDBusMethodInvocation>::adopt(invocation), self->scheme_, due});
}

gboolean PortalStandIn::due_cb(gpointer data) {
  auto* self = static_cast<PortalStandIn*>(data);
  // The source is removed by returning G_SOURCE_REMOVE, so its id leaves timers_ first and
  // drop_held does not remove it again.
  std::erase(self->timers_, g_source_get_id(g_main_current_source()));
  gint64 now = g_get_monotonic_time();
  // Several late calls each have a timer; whichever fires first answers all that are due, and
  // later timers find nothing left.
  std::erase_if(self->held_, [now](Held& held) {
    if (held.due > now)
      return false;
    return_scheme(held.invocation.release(), held.scheme);
    return true;
  });
  return G_SOURCE_REMOVE;
}

}  // namespace wenu_test
