/*
 * Loads one bundle's string table for a language and looks texts up in it. load clamps the
 * language to a known tag, uses the first stored entry that matches both bundle and tag, and keeps
 * an empty table when that entry does not parse. text() falls back to the key itself.
 */
#include <brinn/words.h>

#include "stored_tables.h"
#include "table_parse.h"

namespace brinn {
namespace {

constexpr std::string_view kTags[] = {"de", "en", "es", "fr",      "it",
                                      "ja", "ko", "pt", "zh-Hans", "zh-Hant"};

std::string_view accepted_tag(std::string_view language) {
  for (std::string_view tag : kTags) {
    if (language == tag)
      return tag;
  }
  return "en";
}

}  // namespace

Words Words::load(std::string_view bundle, std::string_view language) {
  Words words;
  words.lang = std::string(accepted_tag(language));
  for (const auto& stored : words_detail::stored_tables()) {
    if (stored.bundle != bundle || stored.tag != words.lang)
      continue;
    if (auto table = words_detail::parse_table(stored.json))
      words.table = std::move(*table);
    break;
  }
  return words;
}

std::string Words::text(std::string_view key) const {
  auto it = table.find(key);
  return it == table.end() ? std::string(key) : it->second;
}

// With no args the translation comes back untouched: text("50%%") without arguments keeps both
// percent signs.
std::string Words::text(std::string_view key, std::span<const WordArg> args) const {
  if (args.empty())
    return text(key);
  return format_template(text(key), args);
}

}  // namespace brinn
