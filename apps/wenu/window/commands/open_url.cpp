#include "commands/open_url.h"

#include <glib.h>
#include <signal.h>

namespace wenu_window {
namespace {

// In the child before exec: the broken-pipe signal back at its default action and
// no signal blocked, whatever this process has set.
void default_signals(gpointer) {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

void open_url(const std::string& link) {
  std::string name = "xdg-open";
  std::string arg = link;
  char* argv[] = {name.data(), arg.data(), nullptr};
  // Without a pid asked for, GLib starts the opener through a short-lived child that
  // it reaps at once, and leaves the opener to init.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN);
  g_spawn_async(nullptr, argv, nullptr, flags, default_signals, nullptr, nullptr, nullptr);
}

}  // namespace wenu_window
