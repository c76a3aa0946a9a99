// The welcome view: the model the `welcome` command answers, and the command.
#pragma once

#include "commands/app_state.h"
#include "engine/engine_link.h"
#include "settings/settings.h"
#include "shell/invoke.h"

#include <brinn/audio.h>
#include <brinn/words.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wenu_window {

// One preset button of the welcome view.
struct ShortcutChoice {
  std::string id;
  std::string label;
  bool active = false;
};

struct WelcomePage {
  std::string title;
  std::string tagline;
  std::string subtitle;
  std::string model_title;
  std::string model_detail;
  bool model_ready = false;
  std::uint8_t model_percent = 0;
  std::string mic_title;
  std::string mic_detail;
  bool mic_ready = false;
  std::string shortcut_title;
  std::string shortcut_detail;
  bool shortcut_ready = false;
  std::string shortcut_label;
  std::vector<ShortcutChoice> shortcuts;
  std::string try_title;
  std::string try_placeholder;
  std::string all_set;
  std::string done_label;
  std::string skip_label;
};

// The welcome model for these inputs; `status` is the engine's answer, if any.
WelcomePage build_welcome_page(const wenu_settings::Settings& settings,
                               const std::optional<wenu_engine::Response>& status,
                               const std::vector<brinn::Microphone>& microphones,
                               const brinn::Words& texts);

// Compact JSON with the keys in the field order above (camelCase).
std::string welcome_page_json(const WelcomePage& page);

// The `welcome` command: reads the settings, the engine's status and the
// microphones and answers the model. Never fails.
void welcome_command(wenu_shell::Invoke& call, const AppState& state);

}  // namespace wenu_window
