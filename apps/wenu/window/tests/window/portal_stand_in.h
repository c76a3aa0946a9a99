// A stand-in for the desktop's settings portal on the session bus: answers Read of
// the colour scheme at once, after a delay, never, with an error or with a reply of
// the wrong type, and can leave the bus name.
#pragma once

#include "shell/gobject_ptr.h"

#include <gio/gio.h>

#include <vector>

namespace wenu_test {

class PortalStandIn {
 public:
  enum class Answer { at_once, late, never, error, wrong_type };

  // Registers the portal object on the session bus; owns no name yet.
  PortalStandIn();
  ~PortalStandIn();
  PortalStandIn(const PortalStandIn&) = delete;
  PortalStandIn& operator=(const PortalStandIn&) = delete;

  bool registered() const { return registration_ != 0; }
  // Takes or gives up org.freedesktop.portal.Desktop (waits for the bus's answer).
  bool own();
  void disown();

  // What Read answers from now on: 1 dark, 2 light; late answers wait delay_ms.
  void answer(guint32 scheme, Answer when, guint delay_ms = 700);
  int reads() const { return reads_; }
  // Answers every held call with an error (Answer::never keeps them).
  void drop_held();

 private:
  struct Held {
    wenu_shell::GObjectPtr<GDBusMethodInvocation> invocation;
    guint32 scheme;
    gint64 due;  // monotonic µs; never for Answer::never
  };
  static void call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);
  static gboolean due_cb(gpointer self);

  wenu_shell::GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
  bool owned_ = false;
  guint32 scheme_ = 2;
  Answer when_ = Answer::at_once;
  guint delay_ms_ = 0;
  int reads_ = 0;
  std::vector<guint> timers_;
  std::vector<Held> held_;
};

}  // namespace wenu_test
