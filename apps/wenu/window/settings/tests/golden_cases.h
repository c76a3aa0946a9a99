// Records whose written text is kept byte for byte in golden/<name>.json.
#pragma once

#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wenu_golden {

struct GoldenCase {
  const char* name;  // golden/<name>.json
  wenu_settings::Settings settings;
};

// Every byte from 0x00 to 0x1F, NUL included: 32 control characters, each of which the writer must
// escape.
inline std::string all_controls() {
  std::string s;
  for (int c = 0; c < 0x20; ++c)
    s += static_cast<char>(c);
  return s;
}

inline std::vector<GoldenCase> golden_cases() {
  using wenu_settings::Settings;
  std::vector<GoldenCase> cases;
  cases.push_back({"defaults", Settings::defaults()});

  Settings escapes = Settings::defaults();
  escapes.mic = all_controls();
  escapes.pill = "\"quoted\" back\\slash \\u0041 /slash/ \x7F del";
  escapes.shortcut.kind = "\t\n";
  // The explicit length of 7 keeps the NUL and the text after it; built from the literal alone,
  // the string would stop at the NUL.
  escapes.words = {"\"", "\\", "\b\f\n\r\t", std::string("nul\0end", 7)};
  escapes.heard = {{"\x1f", "\x01"}};
  cases.push_back({"escapes", escapes});

  Settings text = Settings::defaults();
  text.pill = "a/b";
  text.mic = "\xC3\xA9\xE5\xA3\xB0 \xF0\x9F\x98\x80";  // e acute, a CJK sign, an emoji
  text.shortcut_mode = "\xEF\xBF\xBD";                 // U+FFFD
  text.words = {"\xE2\x80\xA8\xE2\x80\xA9", "\xEF\xBB\xBF", "\xC2\x80\xDF\xBF", "\xF4\x8F\xBF\xBF",
                "cut \xEF\xBF\xBD"};
  text.heard = {{"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xE6\x97\xA5\xE6\x9C\xAC"}};
  cases.push_back({"non_ascii", text});

  Settings empty = Settings::defaults();
  // Unlike reset optionals, which write null, empty texts are written as "" and kept as empty list
  // elements.
  empty.shortcut.kind = "";
  empty.shortcut_mode = "";
  empty.mic = "";
  empty.pill = "";
  empty.paragraphs_always = {""};
  empty.words = {"", ""};
  empty.heard = {{"", ""}};
  cases.push_back({"empty_strings", empty});

  Settings lists = Settings::defaults();
  lists.paragraphs_always = {"mail"};
  // Duplicates, and texts that look like JSON, stay as list elements in their order and are
  // written as strings.
  lists.paragraphs_never = {"term", "mail", "term"};
  lists.words = {"Wenu", "[]", "{}", "[{\"a\": 1}]"};
  lists.heard = {{"when you", "Wenu"}, {"[", "]"}, {"when you", "Wenu"}};
  cases.push_back({"lists", lists});

  Settings high = Settings::defaults();
  // 65535 is the largest uint16_t key code and UINT64_MAX the largest modifiers value; the reset
  // optionals below write null.
  high.shortcut = {"fn", 65535, UINT64_MAX};
  high.shortcut_mode.reset();
  high.confirm_cancel = false;
  high.submits = true;
  high.keeps_history = false;
  high.polish = true;
  high.paragraphs = false;
  high.muted = true;
  high.mic.reset();
  high.pill = "top-right";
  high.updates = false;
  high.welcomed = true;
  cases.push_back({"largest", high});

  Settings low = Settings::defaults();
  // Zero key code and modifiers; despite the case's name, every bool here is true.
  low.shortcut = {"modifier", 0, 0};
  low.shortcut_mode = "tap";
  low.confirm_cancel = true;
  low.submits = true;
  low.keeps_history = true;
  low.polish = true;
  low.paragraphs = true;
  low.muted = true;
  low.mic = "alsa_input.usb-mic";
  low.pill = "hidden";
  low.updates = true;
  low.welcomed = true;
  cases.push_back({"smallest", low});

  Settings one = Settings::defaults();
  // One element in each list, so each list writes a single indented line between its brackets.
  one.shortcut = {"modifier", 1, 1};
  one.shortcut_mode = "hold";
  one.paragraphs_always = {"a"};
  one.paragraphs_never = {"b"};
  one.words = {"c"};
  one.heard = {{"d", "e"}};
  cases.push_back({"one_of_each", one});
  return cases;
}

}  // namespace wenu_golden
