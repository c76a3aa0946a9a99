// The one window: built hidden, shown once when the page is ready or after 6 s.
#pragma once

#include "main/app_main.h"
#include "shell/invoke.h"
#include "shell/shell.h"

namespace wenu_main {

inline constexpr std::string_view kWindowLabel = "main";
// The page's background in the light and the dark theme (its --brinn-bg), which the
// window shows until the page has drawn.
inline constexpr const char* kLightBackground = "#f5f4f7";
inline constexpr const char* kDarkBackground = "#1c1b1f";

// The set-up step: builds the window labelled "main" for the start choice and starts
// the fallback thread.
brinn::Result<void> setup_window(wenu_shell::App& app, const StartChoice& choice);

// The fallback thread's body: sleeps 6 s on the monotonic clock, then shows the
// window unless `ready` came first (page/ready.h holds the shared flag).
void show_window_fallback(const wenu_shell::Window& window);

}  // namespace wenu_main
