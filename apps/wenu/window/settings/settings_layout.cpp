// The written layout of settings.json: two-space indentation, one member per line.
#include "settings/settings.h"

#include <cstdio>

namespace wenu_window {
namespace {

// The text being built: two spaces of indentation per level.
struct SettingsText {
  std::string out;
  int level = 0;            // level of the current object's members (top object: 1)
  bool has_member = false;  // the current object has had a member
};

void indent(std::string& out, int level) {
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Separator (line feed, after a comma unless first), indentation and the quoted key.
void write_key(SettingsText& text, std::string_view key) {
  text.out += text.has_member ? ",\n" : "\n";
  indent(text.out, text.level);
  quoted(text.out, key);
}

// Opens an object or list member of the current object: the key and ": ".
void member(SettingsText& text, std::string_view key) {
  write_key(text, key);
  text.out += ": ";
}

// Ends the current member.
void done(SettingsText& text) {
  text.has_member = true;
}

void field_string(SettingsText& text, std::string_view key, std::string_view value) {
  member(text, key);
  quoted(text.out, value);
  done(text);
}

void field_number(SettingsText& text, std::string_view key, std::uint64_t value) {
  member(text, key);
  text.out += std::to_string(value);
  done(text);
}

void field_bool(SettingsText& text, std::string_view key, bool value) {
  member(text, key);
  text.out += value ? "true" : "false";
  done(text);
}

void field_optional_string(SettingsText& text, std::string_view key,
                           const std::optional<std::string>& value) {
  member(text, key);
  if (value) {
    quoted(text.out, *value);
  } else {
    text.out += "null";
  }
  done(text);
}

void field_string_list(SettingsText& text, std::string_view key,
                       const std::vector<std::string>& values) {
  member(text, key);
  if (values.empty()) {
    text.out += "[]";
  } else {
    text.out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      text.out += i == 0 ? "\n" : ",\n";
      indent(text.out, text.level + 1);
      quoted(text.out, values[i]);
    }
    text.out += '\n';
    indent(text.out, text.level);
    text.out += ']';
  }
  done(text);
}

void field_heard(SettingsText& text, std::string_view key, const std::vector<HeardEntry>& entries) {
  member(text, key);
  if (entries.empty()) {
    text.out += "[]";
  } else {
    text.out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
      text.out += i == 0 ? "\n" : ",\n";
      indent(text.out, text.level + 1);
      text.out += '{';
      SettingsText entry{std::move(text.out), text.level + 2, false};
      field_string(entry, "heard", entries[i].heard);
      field_string(entry, "word", entries[i].word);
      text.out = std::move(entry.out);
      text.out += '\n';
      indent(text.out, text.level + 1);
      text.out += '}';
    }
    text.out += '\n';
    indent(text.out, text.level);
    text.out += ']';
  }
  done(text);
}

void field_pill(SettingsText& text, std::string_view key, std::string_view value) {
  field_string(text, key, value);
}

}  // namespace

std::string settings_text(const Settings& s) {
  SettingsText text;
  text.out.reserve(512);
  text.out += '{';
  text.level = 1;

  member(text, "shortcut");
  text.out += '{';
  SettingsText inner{std::move(text.out), 2, false};
  field_string(inner, "kind", s.shortcut.kind);
  field_number(inner, "key_code", s.shortcut.key_code);
  field_number(inner, "modifiers", s.shortcut.modifiers);
  text.out = std::move(inner.out);
  text.out += '\n';
  indent(text.out, text.level);
  text.out += '}';
  done(text);

  field_optional_string(text, "shortcut_mode", s.shortcut_mode);
  field_bool(text, "confirm_cancel", s.confirm_cancel);
  field_bool(text, "submits", s.submits);
  field_bool(text, "keeps_history", s.keeps_history);
  field_bool(text, "polish", s.polish);
  field_bool(text, "paragraphs", s.paragraphs);
  field_string_list(text, "paragraphs_always", s.paragraphs_always);
  field_string_list(text, "paragraphs_never", s.paragraphs_never);
  field_bool(text, "muted", s.muted);
  field_optional_string(text, "mic", s.mic);
  field_string_list(text, "words", s.words);
  field_heard(text, "heard", s.heard);
  field_pill(text, "pill", s.pill);
  field_bool(text, "updates", s.updates);
  field_bool(text, "welcomed", s.welcomed);

  text.out += "\n}";
  return std::move(text.out);
}

}  // namespace wenu_window
