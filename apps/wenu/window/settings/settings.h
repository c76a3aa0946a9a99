// The user's settings as stored in settings.json: the records and their defaults, the
// strict record reader (shared with the engine's reply), loading and atomic saving.
#pragma once

#include "settings/json_reader.h"

#include <brinn/result.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_window {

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

// Field order is the key order of the written file and the position order of the array form.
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

// ---- strict record reader ----
//
// A record comes as an object (keys in any order, unknown keys skipped with their value
// at any depth, a repeated known key fails) or as an array of its fields in order.
// Wrong types fail; only whitespace may follow; the text must be valid UTF-8 with no
// NUL byte and no byte-order mark. Nothing is returned unless the whole text is read.
// A skipped value only has to be well-formed JSON: a number too large for any type or a
// lone surrogate escape is skipped there (also in an unknown key), while in a known field
// it is a wrong value: a lone surrogate is no text.

// What the reader keeps of one known value.
struct ReadValue {
  enum class Kind : std::uint8_t { absent, null, boolean, number, text, list, record };
  Kind kind = Kind::absent;
  bool boolean = false;
  std::uint64_t number = 0;
  std::string text;
  std::vector<ReadValue> items;  // list: elements in order; record: one per schema field
};

// Checks one scalar against a field's type and keeps it in `out`; false on a wrong type.
using ScalarReader = bool (*)(const JsonScalar& value, ReadValue& out);

struct RecordSchema;

struct FieldSchema {
  enum class Shape : std::uint8_t { scalar, list, record, record_list };
  std::string_view key;
  Shape shape = Shape::scalar;
  ScalarReader scalar = nullptr;         // scalar fields, and the elements of a list
  const RecordSchema* record = nullptr;  // record fields, and the elements of a record_list
};

struct RecordSchema {
  std::span<const FieldSchema> fields;
  // The first `required` fields must be given; in array form at least that many elements.
  std::size_t required = 0;
};

// The record of `schema` read from the whole of `text`, or nullopt on any fault.
// Its items hold one value per field, Kind::absent for the fields not given.
std::optional<ReadValue> read_record(std::string_view text, const RecordSchema& schema);

// Scalar readers.
bool read_bool(const JsonScalar& value, ReadValue& out);             // true or false
bool read_string(const JsonScalar& value, ReadValue& out);           // a string
bool read_optional_string(const JsonScalar& value, ReadValue& out);  // null or a string
bool read_u16(const JsonScalar& value, ReadValue& out);              // digits only, 0..65535
bool read_u64(const JsonScalar& value, ReadValue& out);              // digits only, 0..2^64-1

// True when `bytes` is well-formed UTF-8.
bool valid_utf8(std::string_view bytes);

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

// ---- layout of the written text ----

// The text being built: two spaces of indentation per level.
struct SettingsText {
  std::string out;
  int level = 0;            // level of the current object's members (top object: 1)
  bool has_member = false;  // the current object has had a member
};

// Separator (line feed, after a comma unless first), indentation and the quoted key.
void settings_write_key(SettingsText& text, std::string_view key);
void settings_field_bool(SettingsText& text, std::string_view key, bool value);
void settings_field_optional_string(SettingsText& text, std::string_view key,
                                    const std::optional<std::string>& value);
void settings_field_string_list(SettingsText& text, std::string_view key,
                                const std::vector<std::string>& values);
void settings_field_heard(SettingsText& text, std::string_view key,
                          const std::vector<HeardEntry>& entries);
void settings_field_pill(SettingsText& text, std::string_view key, std::string_view value);

// The whole file text of a record, without the final line feed.
std::string settings_text(const Settings& settings);

// The name kept-aside copies of an unreadable settings file begin with.
inline constexpr std::string_view kUnreadablePrefix = "settings.json.unreadable-";

}  // namespace wenu_window
