// The settings menu: the model the `settings` command answers, and the command.
#pragma once

#include "engine/engine_link.h"
#include "settings/settings.h"
#include "shell/invoke.h"

#include <brinn/audio.h>
#include <brinn/words.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wenu_window {

// One menu row. `enabled` is true exactly when it has an action.
struct Row {
  std::string title;
  std::optional<std::string> detail;
  bool enabled = false;
  bool checked = false;
  std::optional<std::string> action;
};

struct Separator {};

using Line = std::variant<Row, Separator>;

// The texts of the settings and history views.
struct Labels {
  std::string settings_tab;
  std::string history_tab;
  std::string search_placeholder;
  std::string empty_history;
  std::string copied;
};

struct SettingsPage {
  Labels labels;
  std::vector<Line> lines;
};

// A row with `enabled` set from the action.
Line make_choice_line(std::string_view title, std::optional<std::string> detail, bool checked,
                      std::optional<std::string_view> action);

// The menu for these inputs; `status` is the engine's answer to `status`, if any.
SettingsPage build_settings_page(const wenu_settings::Settings& settings,
                                 const std::optional<wenu_engine::Response>& status,
                                 const std::vector<brinn::Microphone>& microphones,
                                 const brinn::Words& texts);

// Compact JSON, keys in a fixed order, absent values as null.
std::string settings_page_json(const SettingsPage& page);

// The `settings` command: fetches the state itself, reads the settings, the
// engine's status and the microphones, and answers the page model.
void settings_page(wenu_shell::Invoke& call);

}  // namespace wenu_window
