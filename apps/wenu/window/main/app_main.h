// The program's entry point and its argument table.
#pragma once

#include "commands/app_state.h"
#include "shell/shell.h"

#include <span>
#include <string>
#include <string_view>

namespace wenu_main {

// The page to open and the window's inner size in logical pixels.
struct StartChoice {
  std::string url;
  double width = 0;
  double height = 0;
};

// "--welcome" (wins) or "--history", compared whole; everything else is ignored.
StartChoice choose_start(std::span<const std::string_view> args);
StartChoice choose_start(int argc, char** argv);

// The state every command reads: the directories of "Wenu" and the string table
// of the user's language, from the environment.
wenu_window::AppState make_app_state();

// The compiled-in configuration of the application.
wenu_shell::AppConfig app_config();

// Starts the window application; returns only when start-up fails before the loop.
int app_main(int argc, char** argv);

}  // namespace wenu_main
