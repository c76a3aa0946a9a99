/*
 * The page's ready command claims window_shown, so the window is shown once whether this command
 * or the fallback thread comes first.
 */
#include "page/ready.h"

namespace wenu_window {

std::atomic<bool> window_shown{false};

void ready(wenu_shell::Invoke& call, const wenu_shell::Window& window) {
  if (window_shown.exchange(true)) {
    call.resolve_null();
    return;
  }
  (void)window->center();
  // Only a failed show rejects the call; centring and focusing are best effort.
  if (auto shown = window->show(); !shown) {
    call.reject(shown.error());
    return;
  }
  (void)window->focus();
  call.resolve_null();
}

}  // namespace wenu_window
