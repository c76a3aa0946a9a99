/*
 * Helpers that drive a WebKitGTK view one step at a time by pumping the default GLib main context.
 * run_until is the wait that all the other helpers use. eval_async starts a page script and waits
 * for its callback to set a shared flag. focus_view uses eval_async to confirm that the page has
 * focus. send_key builds a GDK key event and hands it to GTK's dispatch.
 */
#include "web_drive.h"

#include "bench_run.h"

#include <brinn/glib_ptr.h>

#include <memory>

namespace wenu_bench {
namespace {

// One evaluation's outcome, shared with its callback, which may outlive the wait.
struct Eval {
  bool done = false;
  std::string result;
};
using EvalRef = std::shared_ptr<Eval>;

void eval_done(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership of the heap-allocated shared pointer passed as user data and deletes it on
  // return, so the Eval stays alive for as long as either side holds it.
  std::unique_ptr<EvalRef> eval(static_cast<EvalRef*>(data));
  brinn::GErrorPtr error;
  auto value =
      brinn::GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
          WEBKIT_WEB_VIEW(source), result, error.out()));
  if (error) {
    (*eval)->result = std::string("error: ") + error->message;
  } else {
    // Compact JSON (indent 0); when no string comes back, "null" is stored instead.
    brinn::GCharPtr json(jsc_value_to_json(value.get(), 0));
    (*eval)->result = json ? json.get() : "null";
  }
  (*eval)->done = true;
}

}  // namespace

bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    // The deadline is checked only after done() fails, so a condition that already holds returns
    // true even with a zero limit.
    if (Clock::now() > until)
      return false;
    // A non-blocking iteration that dispatches nothing returns false; the short sleep then keeps
    // the loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(500);
  }
  return true;
}

std::string eval_async(WebKitWebView* view, const std::string& body) {
  auto eval = std::make_shared<Eval>();
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, eval_done, new EvalRef(eval));
  if (!run_until([&] { return eval->done; }))
    fail("the page did not answer");
  return eval->result;
}

void focus_view(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  gtk_widget_show(top);
  if (!run_until([&] { return gtk_widget_get_mapped(top) != FALSE; }))
    fail("the window never mapped");
  gtk_window_present(GTK_WINDOW(top));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Both the window-level focus and document.hasFocus() must hold; each poll of the second
  // condition runs a script with its own 60-second wait.
  if (!run_until([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(top)) != FALSE; }) ||
      !run_until([&] { return eval_async(view, "return document.hasFocus();") == "true"; }))
    fail("the window never got the keyboard focus");
}

void send_key(WebKitWebView* view, bool press, unsigned keyval) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GdkDisplay* display = gtk_widget_get_display(top);
  guint16 keycode = 0;
  brinn::GMallocPtr<GdkKeymapKey> keys;
  gint n_keys = 0;
  // If the keymap has no entry for the keyval, the keycode stays 0; otherwise the first entry is
  // used.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, keys.out(),
                                        &n_keys) &&
      n_keys > 0)
    keycode = guint16(keys.get()[0].keycode);
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  // The event holds its own reference to the window, which gdk_event_free releases.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  event->key.send_event = FALSE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = keycode;
  if (GdkSeat* seat = gdk_display_get_default_seat(display))
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace wenu_bench
