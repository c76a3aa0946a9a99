// The page command `ready` and the shown flag it shares with the fallback thread.
#pragma once

#include "shell/invoke.h"

#include <atomic>

namespace wenu_window {

// Set once, by the first of `ready` and the fallback thread; never set back.
extern std::atomic<bool> window_shown;

// The page command `ready`: centres, shows and focuses the window, once, as soon as
// the desktop's light or dark theme is known; answers when that is done.
void ready(wenu_shell::Invoke& call, const wenu_shell::Window& window);

}  // namespace wenu_window
