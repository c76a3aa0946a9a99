// The one window: built hidden, shown once when the page is ready or after 6 s.
#pragma once

#include "main/app_main.h"
#include "shell/invoke.h"
#include "shell/shell.h"

#include <atomic>

namespace wenu_window {

// Set once, by the first of `ready` and the fallback thread; never set back.
extern std::atomic<bool> window_shown;

inline constexpr std::string_view kWindowLabel = "main";

// The set-up step: builds the window labelled "main" for the start choice and starts
// the fallback thread.
brinn::Result<void> setup_window(wenu_shell::App& app, const StartChoice& choice);

// The fallback thread's body: sleeps 6 s on the monotonic clock, then shows the
// window unless `ready` came first.
void show_window_fallback(const wenu_shell::Window& window);

// The page command `ready`: centres, shows and focuses the window, once.
void ready(wenu_shell::Invoke& call, const wenu_shell::Window& window);

}  // namespace wenu_window
