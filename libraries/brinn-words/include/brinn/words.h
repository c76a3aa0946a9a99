// Interface language, the embedded string tables and the printf-style template
// formatter.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace brinn {

// The interface language from LANGUAGE, then LC_ALL, LC_MESSAGES, LANG: one of
// "de" "en" "es" "fr" "it" "ja" "ko" "pt" "zh-Hans" "zh-Hant"; "en" when none fits.
std::string_view detect_language();

// The tag that a locale such as "pt_BR.UTF-8" names, or nothing when unsupported.
std::optional<std::string_view> normalize_language(std::string_view locale);

// One argument of a formatted text: a signed integer or a text.
struct WordArg {
  std::variant<std::int64_t, std::string> value;

  static WordArg Int(std::int64_t n) { return WordArg{n}; }
  static WordArg Text(std::string s) { return WordArg{std::move(s)}; }
};

// Fills printf-style placeholders ("%@", "%1$@", "%d", ...) with args. Flags,
// widths and types are ignored; what cannot be read as a placeholder, or whose
// argument is missing, is copied unchanged. Never fails.
std::string format_template(std::string_view tmpl, std::span<const WordArg> args);
inline std::string format_template(std::string_view tmpl, std::initializer_list<WordArg> args) {
  return format_template(tmpl, std::span<const WordArg>(args.begin(), args.size()));
}

// The string table of one bundle and language, keyed by the English text.
struct Words {
  std::string lang;
  std::map<std::string, std::string, std::less<>> table;

  // Never fails: an unknown tag loads "en", an unknown bundle or an unreadable
  // table gives an empty table.
  static Words load(std::string_view bundle, std::string_view language);

  // The translation of key, or key itself; no placeholder processing.
  std::string text(std::string_view key) const;
  // The translation filled with args; with no args the same as text(key).
  std::string text(std::string_view key, std::span<const WordArg> args) const;
  std::string text(std::string_view key, std::initializer_list<WordArg> args) const {
    return text(key, std::span<const WordArg>(args.begin(), args.size()));
  }
};

}  // namespace brinn
