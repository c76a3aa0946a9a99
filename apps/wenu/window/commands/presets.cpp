/*
 * Maps between the push-to-talk preset table and a stored ShortcutConfig. It finds a preset by id,
 * builds the config a preset stores, tells whether a stored config is that preset, and names any
 * stored config.
 */
#include "commands/presets.h"

using wenu_settings::ShortcutConfig;

namespace wenu_window {

const ShortcutPreset* find_preset(std::string_view id) {
  for (const ShortcutPreset& preset : kShortcutPresets) {
    if (preset.id == id)
      return &preset;
  }
  return nullptr;
}

bool is_current_preset(const ShortcutPreset& preset, const ShortcutConfig& shortcut) {
  // Modifiers are not compared, so a stored key 58 with modifier mask 8 still counts as Left Alt.
  return shortcut.kind == "modifier" && shortcut.key_code == preset.key_code;
}

ShortcutConfig preset_shortcut(const ShortcutPreset& preset) {
  ShortcutConfig shortcut;
  shortcut.kind = "modifier";
  shortcut.key_code = preset.key_code;
  shortcut.modifiers = 0;
  return shortcut;
}

std::string shortcut_label(const ShortcutConfig& shortcut) {
  // Kinds are matched case-sensitively; "Fn" or "Modifier" fall through to "Key <code>".
  if (shortcut.kind == "fn")
    return "Fn";
  if (shortcut.kind == "modifier") {
    switch (shortcut.key_code) {
      // 55 has a label here but no preset, so it is named yet never shown as checked.
      case 54:
        return "Right Super";
      case 55:
        return "Left Super";
      case 58:
        return "Left Alt";
      case 59:
        return "Left Ctrl";
      case 61:
        return "Right Alt";
      case 62:
        return "Right Ctrl";
      default:
        break;
    }
  }
  return "Key " + std::to_string(shortcut.key_code);
}

}  // namespace wenu_window
