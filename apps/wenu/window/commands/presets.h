// The push-to-talk presets the pages offer, and the label of any stored shortcut.
#pragma once

#include "settings/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wenu_window {

struct ShortcutPreset {
  std::string_view id;     // what follows "shortcut:" in an action id
  std::string_view label;  // the same in every language
  std::uint16_t key_code;
};

inline constexpr std::array<ShortcutPreset, 5> kShortcutPresets{{
    {"right-alt", "Right Alt", 61},
    {"left-alt", "Left Alt", 58},
    {"right-ctrl", "Right Ctrl", 62},
    {"left-ctrl", "Left Ctrl", 59},
    {"right-super", "Right Super", 54},
}};

// The preset whose id is exactly `id`, or null.
const ShortcutPreset* find_preset(std::string_view id);

// The stored shortcut is this preset: kind "modifier" and the same key code.
bool is_current_preset(const ShortcutPreset& preset, const wenu_settings::ShortcutConfig& shortcut);

// What choosing the preset stores: kind "modifier", its key code, no modifiers.
wenu_settings::ShortcutConfig preset_shortcut(const ShortcutPreset& preset);

// "Fn", a modifier's name ("Right Alt", ...), or "Key <code>".
std::string shortcut_label(const wenu_settings::ShortcutConfig& shortcut);

}  // namespace wenu_window
