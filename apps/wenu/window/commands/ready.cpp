#include "commands/ready.h"

namespace wenu_window {

std::atomic<bool> window_shown{false};

void ready(wenu_shell::Invoke& call, const wenu_shell::Window& window) {
  if (window_shown.exchange(true)) {
    call.resolve_null();
    return;
  }
  // Shown once the desktop's light or dark answer is in, so that the first frame is
  // already in its theme; the window bounds the wait.
  window->when_theme_known([window, reply = call.defer()] {
    (void)window->center();
    if (auto shown = window->show(); !shown) {
      reply(false, shown.error());
      return;
    }
    (void)window->focus();
    reply(true, "null");
  });
}

}  // namespace wenu_window
