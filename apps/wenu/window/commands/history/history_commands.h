// The history view's two commands.
#pragma once

#include "commands/app_state.h"
#include "shell/invoke.h"

#include <cstdint>
#include <string>

namespace wenu_window {

// Answers the newest entries, or those matching the query, as a list of history items.
void history_command(wenu_shell::Invoke& call, const AppState& state, const std::string& query);

// Copies the text of one entry to the clipboard; answers null.
void copy_history_command(wenu_shell::Invoke& call, const AppState& state, std::int64_t id);

}  // namespace wenu_window
