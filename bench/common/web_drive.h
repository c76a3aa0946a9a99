// Driving a web view from a benchmark: the main loop run until something holds,
// script evaluated in the page, the keyboard focus, and real GDK key events.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace wenu_bench {

// Iterates the default main context until `done`; false when `limit` passed first.
bool run_until(const std::function<bool()>& done,
               std::chrono::seconds limit = std::chrono::seconds(60));

// Runs the body of an async function in the page; its result as JSON, or
// "error: ..." when it threw. Fails the benchmark when the page does not answer.
std::string eval_async(WebKitWebView* view, const std::string& body);

// Shows the view's window and gives it and the view the keyboard focus, as a click
// on it would, and waits until the page has it.
void focus_view(WebKitWebView* view);

// One key pressed (or released) on the view, as the keyboard sends it: a GDK key
// event through GTK's event dispatch (keyval from <gdk/gdkkeysyms.h>).
void send_key(WebKitWebView* view, bool press, unsigned keyval);

}  // namespace wenu_bench
