/*
 * Opens shell internals to tests through the friend declarations in App and Invoke, and reaches
 * toolkit objects by casting to ShellWindow.
 */
#include "shell/testing/shell_testing.h"

#include "shell/app_impl.h"

namespace wenu_shell {

Window find_window(const App& app, std::string_view label) {
  return app.open_window(label);
}

const CallArgs& call_args(const Invoke& call) {
  return call.args_;
}

GtkWindow* gtk_window_of(const Window& window) {
  // A null Window, or one of another WindowRequests class, casts to null.
  auto* shell = dynamic_cast<ShellWindow*>(window.get());
  return shell ? shell->gtk_window() : nullptr;
}

WebKitWebView* web_view_of(const Window& window) {
  auto* shell = dynamic_cast<ShellWindow*>(window.get());
  return shell ? shell->web_view() : nullptr;
}

}  // namespace wenu_shell
