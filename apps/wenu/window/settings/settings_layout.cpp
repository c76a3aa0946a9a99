// The written layout of settings.json: each record's members in table order, two-space indents,
// and one field writer per kind of member, chosen by the member's type.
#include "settings/settings.h"

#include "settings/settings_table.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace wenu_settings {
namespace {

// The text written so far.
struct SettingsWriter {
  std::string text;
  std::size_t depth = 0;    // containers open
  bool has_member = false;  // the innermost open container has a member
};

void write_string(SettingsWriter& w, std::string_view text) {
  // Texts from the file and the page are valid UTF-8; anything else is written as U+FFFD.
  w.text += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_open(SettingsWriter& w, char bracket) {
  w.text += bracket;
  ++w.depth;
  w.has_member = false;
}

// An empty container closes on its own line; one with members on a line of its own.
void write_close(SettingsWriter& w, char bracket) {
  --w.depth;
  if (w.has_member) {
    w.text += '\n';
    w.text.append(2 * w.depth, ' ');
  }
  w.text += bracket;
}

// The separator before a member of the open container and its line's indentation.
void write_line(SettingsWriter& w) {
  w.text += w.has_member ? ",\n" : "\n";
  w.text.append(2 * w.depth, ' ');
}

void settings_write_key(SettingsWriter& w, std::string_view key) {
  write_line(w);
  write_string(w, key);
}

// One member: its key, ": " and what `value` writes; then the enclosing object has a member.
template <typename Value>
void write_member(SettingsWriter& w, std::string_view key, Value value) {
  settings_write_key(w, key);
  w.text += ": ";
  value();
  w.has_member = true;
}

// A list, each element on a line of its own written by `write`.
template <typename Element, typename Write>
void write_list(SettingsWriter& w, const std::vector<Element>& items, Write write) {
  write_open(w, '[');
  for (const Element& item : items) {
    write_line(w);
    write(item);
    w.has_member = true;
  }
  write_close(w, ']');
}

template <typename R>
void write_record(SettingsWriter& w, const R& record);

void settings_field_bool(SettingsWriter& w, std::string_view key, bool value) {
  write_member(w, key, [&] { w.text += value ? "true" : "false"; });
}

void settings_field_optional_string(SettingsWriter& w, std::string_view key,
                                    const std::optional<std::string>& value) {
  write_member(w, key, [&] {
    if (value)
      write_string(w, *value);
    else
      w.text += "null";
  });
}

void settings_field_string_list(SettingsWriter& w, std::string_view key,
                                const std::vector<std::string>& value) {
  write_member(w, key, [&] {
    write_list(w, value, [&](const std::string& text) { write_string(w, text); });
  });
}

void settings_field_heard(SettingsWriter& w, std::string_view key,
                          const std::vector<HeardEntry>& value) {
  write_member(w, key, [&] {
    write_list(w, value, [&](const HeardEntry& entry) { write_record(w, entry); });
  });
}

// A text: the pill, and the shortcut's kind.
void settings_field_pill(SettingsWriter& w, std::string_view key, const std::string& value) {
  write_member(w, key, [&] { write_string(w, value); });
}

// The shortcut's key code and modifiers, in decimal.
void write_integer(SettingsWriter& w, std::string_view key, std::uint64_t value) {
  write_member(w, key, [&] { w.text += std::to_string(value); });
}

// The field writer of a member, chosen by the member's type.
template <typename V>
void write_field(SettingsWriter& w, std::string_view key, const V& value) {
  if constexpr (std::is_same_v<V, bool>)
    settings_field_bool(w, key, value);
  else if constexpr (std::is_same_v<V, std::optional<std::string>>)
    settings_field_optional_string(w, key, value);
  else if constexpr (std::is_same_v<V, std::vector<std::string>>)
    settings_field_string_list(w, key, value);
  else if constexpr (std::is_same_v<V, std::vector<HeardEntry>>)
    settings_field_heard(w, key, value);
  else if constexpr (std::is_same_v<V, std::string>)
    settings_field_pill(w, key, value);
  else if constexpr (std::is_same_v<V, std::uint16_t> || std::is_same_v<V, std::uint64_t>)
    write_integer(w, key, value);
  else if constexpr (wenu_json::TableRecord<V>)
    write_member(w, key, [&] { write_record(w, value); });
  else
    static_assert(wenu_json::kNoRuleFor<V>, "a settings member of this type has no writer");
}

// An object of the record's members, in the order of its table.
template <typename R>
void write_record(SettingsWriter& w, const R& record) {
  write_open(w, '{');
  wenu_json::for_each_field(
      record, [&](std::string_view key, const auto& member) { write_field(w, key, member); });
  write_close(w, '}');
}

}  // namespace

std::string settings_text(const Settings& settings) {
  SettingsWriter w;
  write_record(w, settings);
  return std::move(w.text);
}

}  // namespace wenu_settings
