// The written layout of settings.json: the record in key order, dumped with two-space indents.
#include "settings/settings.h"

#include <nlohmann/json.hpp>

namespace wenu_settings {
namespace {

using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

std::string settings_text(const Settings& s) {
  Json shortcut = Json::object();
  shortcut["kind"] = s.shortcut.kind;
  shortcut["key_code"] = s.shortcut.key_code;
  shortcut["modifiers"] = s.shortcut.modifiers;
  Json heard = Json::array();
  for (const HeardEntry& entry : s.heard) {
    Json pair = Json::object();
    pair["heard"] = entry.heard;
    pair["word"] = entry.word;
    heard.push_back(std::move(pair));
  }

  Json record = Json::object();
  record["shortcut"] = std::move(shortcut);
  record["shortcut_mode"] = optional_text(s.shortcut_mode);
  record["confirm_cancel"] = s.confirm_cancel;
  record["submits"] = s.submits;
  record["keeps_history"] = s.keeps_history;
  record["polish"] = s.polish;
  record["paragraphs"] = s.paragraphs;
  record["paragraphs_always"] = s.paragraphs_always;
  record["paragraphs_never"] = s.paragraphs_never;
  record["muted"] = s.muted;
  record["mic"] = optional_text(s.mic);
  record["words"] = s.words;
  record["heard"] = std::move(heard);
  record["pill"] = s.pill;
  record["updates"] = s.updates;
  record["welcomed"] = s.welcomed;
  // Texts from the file and the page are valid UTF-8; anything else is written as U+FFFD
  // instead of throwing.
  return record.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace wenu_settings
