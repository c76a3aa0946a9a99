// The user's settings as stored in settings.json: the records and their defaults,
// loading and atomic saving.
#pragma once

#include <brinn/result.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_settings {

// ---- records ----

struct ShortcutConfig {
  std::string kind;  // "modifier" or "fn"; any other text is kept as read
  std::uint16_t key_code = 0;
  std::uint64_t modifiers = 0;
  bool operator==(const ShortcutConfig&) const = default;
};

struct HeardEntry {
  std::string heard;
  std::string word;
  bool operator==(const HeardEntry&) const = default;
};

// The table of each record (settings_table.h) reads and writes its fields: its row order, that of
// the members here, is the key order of the written file and the position order of the array form.
struct Settings {
  ShortcutConfig shortcut;
  std::optional<std::string> shortcut_mode;
  bool confirm_cancel = true;
  bool submits = false;
  bool keeps_history = true;
  bool polish = false;
  bool paragraphs = true;
  std::vector<std::string> paragraphs_always;
  std::vector<std::string> paragraphs_never;
  bool muted = false;
  std::optional<std::string> mic;
  std::vector<std::string> words;
  std::vector<HeardEntry> heard;
  std::string pill;
  bool updates = true;
  bool welcomed = false;

  // shortcut {"modifier", 61, 0}, shortcut_mode "both", mic none, pill "bottom", lists empty.
  static Settings defaults();
  bool operator==(const Settings&) const = default;
};

// ---- settings file ----

// The settings record of a settings file's text, or nullopt when the text is not one.
std::optional<Settings> parse_settings(std::string_view text);

// Reads <config_dir>/settings.json. Never fails: any fault gives Settings::defaults().
// Only reads; creates nothing.
Settings load_settings(std::string_view config_dir);

// Writes the record to <config_dir>/settings.json atomically (temporary file settings.tmp-<pid>,
// fsync, rename); the directory is created when missing and set to mode 0700. An existing file
// that cannot be read as settings is first kept aside as settings.json.unreadable-<UTC time>.
// Errors: "<system description> (os error N)" or "failed to write whole buffer".
brinn::Result<void> save_settings(const Settings& settings, std::string_view config_dir);

// ---- the written text ----

// The whole file text of a record, without the final line feed.
std::string settings_text(const Settings& settings);

// The name kept-aside copies of an unreadable settings file begin with.
inline constexpr std::string_view kUnreadablePrefix = "settings.json.unreadable-";

}  // namespace wenu_settings
