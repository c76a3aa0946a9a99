// What every page command reads: the per-user directories and the string table.
#pragma once

#include <brinn/dirs.h>
#include <brinn/words.h>

#include <string_view>

namespace wenu_window {

struct AppState {
  brinn::AppDirs dirs;
  brinn::Words texts;
};

// The name the shell uses for this state in its error texts.
inline constexpr std::string_view kAppStateName = "wenu_window::AppState";

}  // namespace wenu_window
