/*
 * Maps locale strings to the supported interface tags and picks one from the environment.
 * normalize_language cuts off the encoding and modifier, splits at '-' or '_', lowercases, and
 * needs a two-letter first subtag. detect_language gives it the first value that decides, in
 * priority order, and falls back to "en".
 */
#include <brinn/env.h>
#include <brinn/words.h>

#include <cstdlib>
#include <vector>

namespace brinn {
namespace {

// Only A to Z change; every other byte, non-ASCII included, is copied as it stands.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::string_view kPlainTags[] = {"de", "en", "es", "fr", "it", "ja", "ko", "pt"};

}  // namespace

std::optional<std::string_view> normalize_language(std::string_view locale) {
  // Cuts at the first of either sign, for example "ja.eucJP@x" becomes "ja".
  const std::size_t cut = locale.find_first_of("@.");
  if (cut != std::string_view::npos)
    locale = locale.substr(0, cut);

  std::vector<std::string> subtags;
  std::size_t from = 0;
  while (true) {
    const std::size_t sep = locale.find_first_of("-_", from);
    const std::size_t len = sep == std::string_view::npos ? std::string_view::npos : sep - from;
    subtags.push_back(ascii_lower(locale.substr(from, len)));
    if (sep == std::string_view::npos)
      break;
    from = sep + 1;
  }

  // subtags always holds at least one entry, possibly empty, so front() is valid; "-de" gives an
  // empty first subtag and so nothing.
  const std::string& language = subtags.front();
  if (language.size() != 2)
    return std::nullopt;
  if (language == "zh") {
    // Any later subtag tw, hk, mo or hant means traditional, even after a hans subtag:
    // "zh-Hans-HK" gives zh-Hant.
    for (std::size_t i = 1; i < subtags.size(); ++i) {
      const std::string& s = subtags[i];
      if (s == "tw" || s == "hk" || s == "mo" || s == "hant")
        return "zh-Hant";
    }
    return "zh-Hans";
  }
  for (std::string_view tag : kPlainTags) {
    if (language == tag)
      return tag;
  }
  return std::nullopt;
}

std::string_view detect_language() {
  if (auto list = usable_env("LANGUAGE")) {
    std::size_t from = 0;
    // The first non-empty entry decides even when it is unsupported: "nb:de" gives "en", not "de".
    // Empty entries such as those in "::" are passed over.
    while (from <= list->size()) {
      std::size_t sep = list->find(':', from);
      if (sep == std::string_view::npos)
        sep = list->size();
      const std::string_view piece = list->substr(from, sep - from);
      if (!piece.empty())
        return normalize_language(piece).value_or("en");
      from = sep + 1;
    }
  }
  // A value that usable_env refuses, such as an empty one, passes to the next variable; a usable
  // but unsupported value such as "C" gives "en".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = usable_env(name))
      return normalize_language(*value).value_or("en");
  }
  return "en";
}

}  // namespace brinn
