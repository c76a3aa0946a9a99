// What every page command reads: the per-user directories and the string table.
#pragma once

#include <brinn/dirs.h>
#include <brinn/words.h>

#include <filesystem>
#include <string_view>

namespace wenu_window {

struct AppState {
  brinn::AppDirs dirs;
  brinn::Words texts;
};

// The engine's history database in the data directory.
inline std::filesystem::path history_path(const AppState& state) {
  return std::filesystem::path(state.dirs.data) / "History.sqlite";
}

// The name the shell uses for this state in its error texts.
inline constexpr std::string_view kAppStateName = "wenu_window::AppState";

}  // namespace wenu_window
