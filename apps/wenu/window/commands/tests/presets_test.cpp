// The preset table, the current-preset rule and shortcut labels.

#include "commands/presets.h"

#include <gtest/gtest.h>

namespace {

using wenu_settings::ShortcutConfig;

// One stored shortcut, the label it must get, and the id of the preset it must count as, empty for
// none.
struct LabelCase {
  ShortcutConfig shortcut;
  std::string label;
  std::string current;  // id of the current preset, or empty
};

TEST(Presets, LabelAndCurrentPreset) {
  // Beyond the five presets, the cases cover an unnamed key code, extreme codes, the "fn" kind
  // whatever its key and modifiers, and kinds that differ only in case or a trailing space, which
  // must fall back to "Key <code>". The second case has modifiers 8 and must still be current.
  const std::vector<LabelCase> cases = {
      {{"modifier", 61, 0}, "Right Alt", "right-alt"},
      {{"modifier", 58, 8}, "Left Alt", "left-alt"},
      {{"modifier", 62, 0}, "Right Ctrl", "right-ctrl"},
      {{"modifier", 59, 0}, "Left Ctrl", "left-ctrl"},
      {{"modifier", 54, 0}, "Right Super", "right-super"},
      {{"modifier", 55, 0}, "Left Super", ""},
      {{"modifier", 60, 0}, "Key 60", ""},
      {{"modifier", 0, 0}, "Key 0", ""},
      {{"modifier", 65535, 0}, "Key 65535", ""},
      {{"fn", 61, 0}, "Fn", ""},
      {{"fn", 0, 99}, "Fn", ""},
      {{"Fn", 61, 0}, "Key 61", ""},
      {{"Modifier", 61, 0}, "Key 61", ""},
      {{"modifier ", 58, 0}, "Key 58", ""},
      {{"", 62, 0}, "Key 62", ""},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.shortcut.kind + " " + std::to_string(c.shortcut.key_code));
    EXPECT_EQ(wenu_window::shortcut_label(c.shortcut), c.label);
    std::string current;
    // Counting matches checks that no two presets share a key code, so at most one is ever
    // current.
    int count = 0;
    for (const auto& preset : wenu_window::kShortcutPresets) {
      if (wenu_window::is_current_preset(preset, c.shortcut)) {
        current = std::string(preset.id);
        ++count;
      }
    }
    EXPECT_EQ(current, c.current);
    EXPECT_LE(count, 1);
  }
}

TEST(Presets, FoundByTheirWholeId) {
  // -1 marks an id that must not be found. These ids differ in case, have surrounding space or a
  // newline, are a bare prefix or empty, or are left-super, which has a label but no preset.
  const std::vector<std::pair<std::string, int>> cases = {
      {"right-alt", 61},   {"left-alt", 58},  {"right-ctrl", 62}, {"left-ctrl", 59},
      {"right-super", 54}, {"Right-Alt", -1}, {"right-alt ", -1}, {" right-alt", -1},
      {"left-super", -1},  {"", -1},          {"right", -1},      {"right-alt\n", -1},
  };
  for (const auto& [id, key_code] : cases) {
    SCOPED_TRACE(id);
    const wenu_window::ShortcutPreset* preset = wenu_window::find_preset(id);
    if (key_code < 0) {
      EXPECT_EQ(preset, nullptr);
      continue;
    }
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->key_code, key_code);
    // Round trip: what a preset stores must carry its key code with no modifiers, be labelled with
    // the preset's own label, and count as that preset.
    ShortcutConfig stored = wenu_window::preset_shortcut(*preset);
    EXPECT_EQ(stored, (ShortcutConfig{"modifier", static_cast<std::uint16_t>(key_code), 0}));
    EXPECT_EQ(wenu_window::shortcut_label(stored), preset->label);
    EXPECT_TRUE(wenu_window::is_current_preset(*preset, stored));
  }
}

}  // namespace
