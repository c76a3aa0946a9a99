// The commands that change things: `act` (one settings action) and `finish_welcome`.
#pragma once

#include "commands/app_state.h"
#include "settings/settings.h"
#include "shell/invoke.h"

#include <brinn/result.h>

#include <string_view>

namespace wenu_window {

// Applies one settings action id to `settings`: "mode:tap", "toggle:muted",
// "mic:<name>", "pill:<value>", "shortcut:<preset id>", ... Fails with
// "unknown action: ...", "unknown pill option: ..." or "unknown shortcut: ...",
// leaving `settings` as it was.
brinn::Result<void> apply_action(wenu_settings::Settings& settings, std::string_view action);

// `act`: check-updates, about and author touch no settings; every other action is
// load, apply, save, (erase the history when keeping it was turned off), reload.
// Answers null or the error text; a failed save or erase is told in the user's
// language, as "Not saved: <why>" or "History not erased: <why>" (the erase's after
// the reload).
void act_command(wenu_shell::Invoke& call, const AppState& state, std::string_view action);

// `finish_welcome`: marks the welcome as done, saves, reloads the engine and posts
// the window's close after answering null; a failed save is answered as
// "Not saved: <why>" in the user's language and the window stays open.
void finish_welcome_command(wenu_shell::Invoke& call, const AppState& state,
                            const wenu_shell::Window& window);

}  // namespace wenu_window
