// The program's window under a real window manager (openbox, started on the test's
// display and stopped at the end): its hints offer no maximize, and a maximize
// request leaves its size.
#include "child_process.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "harness.h"
#include "main/app_main.h"
#include "main/window_setup.h"
#include "shell/testing/shell_testing.h"

#include <wenu_page_assets.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

Display* x_display() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// The atoms of an ATOM-typed property, by name; empty when it is not set.
std::set<std::string> atom_names(Window window, const char* property) {
  Display* display = x_display();
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::set<std::string> names;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                         XA_ATOM, &type, &format, &count, &rest, &data) != Success)
    return names;
  if (type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      if (name) {
        names.insert(name);
        XFree(name);
      }
    }
  }
  if (data)
    XFree(data);
  return names;
}

// The 32-bit items of a property of any type; empty when it is not set.
std::vector<long> longs(Window window, const char* property) {
  Display* display = x_display();
  Atom name = XInternAtom(display, property, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(display, window, name, 0, 64, False, AnyPropertyType, &type, &format,
                         &count, &rest, &data) == Success &&
      format == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
  }
  if (data)
    XFree(data);
  return items;
}

// The Motif hint bits a window manager reads for the allowed functions.
constexpr long kMwmHintsFunctions = 1;
constexpr long kMwmFuncResize = 2;
constexpr long kMwmFuncMove = 4;
constexpr long kMwmFuncMinimize = 8;
constexpr long kMwmFuncClose = 32;

TEST(WindowManager, OffersNoMaximizeAndKeepsTheSizeOnAMaximizeRequest) {
  if (!wenu_test::have_display())
    GTEST_SKIP() << "no display";
  const std::string openbox_path = wenu_test::find_openbox();
  if (openbox_path.empty())
    GTEST_SKIP() << "openbox is not installed: the window manager test needs it";
  ASSERT_FALSE(wenu_test::window_manager_running(x_display()))
      << "another window manager runs on this display";

  wenu_test::ChildProcess openbox(wenu_test::openbox_command(openbox_path));
  ASSERT_TRUE(openbox.started());
  ASSERT_TRUE(wenu_test::wait_managing(openbox, x_display())) << "openbox ended at start";

  wenu_main::StartChoice choice = wenu_main::choose_start({});
  auto app = wenu_test::make_app(wenu_page::assets(), wenu_window::dispatch_command,
                                 wenu_test::program_builder(choice));
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->run_setup());
  wenu_shell::Window window = wenu_shell::find_window(*app, "main");
  ASSERT_TRUE(window);
  GtkWindow* gtk = wenu_shell::gtk_window_of(window);
  GtkWidget* widget = GTK_WIDGET(gtk);

  // The page reports ready, the window is shown and openbox manages it.
  ASSERT_TRUE(wenu_test::spin_until([&] { return gtk_widget_get_mapped(widget); }));
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  Window xid = gdk_x11_window_get_xid(gdk_window);
  std::set<std::string> actions;
  ASSERT_TRUE(wenu_test::spin_until(
      [&] {
        actions = atom_names(xid, "_NET_WM_ALLOWED_ACTIONS");
        return actions.count("_NET_WM_ACTION_CLOSE") > 0;
      },
      10))
      << "openbox set no allowed actions";
  // The window offers exactly these functions, maximize not among them. (openbox
  // still lists maximize for a resizable window, whatever the hints say.)
  std::vector<long> motif = longs(xid, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 2u);
  EXPECT_EQ(motif[0] & kMwmHintsFunctions, kMwmHintsFunctions);
  EXPECT_EQ(motif[1], kMwmFuncResize | kMwmFuncMove | kMwmFuncMinimize | kMwmFuncClose);
  for (const char* allowed : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE",
                              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"})
    EXPECT_EQ(actions.count(allowed), 1u) << allowed;

  wenu_test::spin_for(0.3);
  int width = 0;
  int height = 0;
  gtk_window_get_size(gtk, &width, &height);
  EXPECT_EQ(width, 380);
  EXPECT_EQ(height, 560);

  // A maximize request (a _NET_WM_STATE message to openbox): if openbox maximizes
  // the window all the same, the window takes it back.
  bool was_maximized = false;
  gulong watch = g_signal_connect(
      widget, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer seen) -> gboolean {
        if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)
          *static_cast<bool*>(seen) = true;
        return FALSE;
      }),
      &was_maximized);
  gtk_window_maximize(gtk);
  wenu_test::spin_until([&] { return was_maximized; }, 3);
  int after_width = 0;
  int after_height = 0;
  auto restored = [&] {
    gtk_window_get_size(gtk, &after_width, &after_height);
    return after_width == width && after_height == height &&
           !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED) &&
           atom_names(xid, "_NET_WM_STATE").count("_NET_WM_STATE_MAXIMIZED_VERT") == 0 &&
           atom_names(xid, "_NET_WM_STATE").count("_NET_WM_STATE_MAXIMIZED_HORZ") == 0;
  };
  EXPECT_TRUE(wenu_test::spin_until(restored, 5))
      << "maximized to " << after_width << " x " << after_height;
  g_signal_handler_disconnect(widget, watch);
}

}  // namespace
