// The per-user directories of one application, from the XDG variables with
// fallbacks under the home directory. Only the environment is read: nothing on
// disk is created, opened or checked.
#pragma once

#include <string>
#include <string_view>

namespace brinn {

struct AppDirs {
  std::string data;     // $XDG_DATA_HOME/<app> or <home>/.local/share/<app>
  std::string config;   // $XDG_CONFIG_HOME/<app> or <home>/.config/<app>
  std::string state;    // $XDG_STATE_HOME/<app> or <home>/.local/state/<app>
  std::string runtime;  // $XDG_RUNTIME_DIR/<app>, else a copy of state

  // app_name is lower-cased by Unicode rules to name the application directory.
  static AppDirs make(std::string_view app_name);
};

// `variable` joined with `app` when the variable is usable (set, valid UTF-8, not
// empty), otherwise home joined with default_relative joined with app.
std::string xdg_dir(std::string_view home, std::string_view app, const char* variable,
                    std::string_view default_relative);

}  // namespace brinn
