/*
 * Checks detect_language against settings of the four locale variables, and normalize_language
 * against single locale strings. The local EnvScope clears all four variables first, so the test's
 * own environment cannot leak into a case, and then sets only those the case names.
 */
#include <brinn/env_scope.h>
#include <brinn/words.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The variables detect_language reads, in its order of priority.
const char* const kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Unsets every language variable, sets the given ones, and puts all back at the end.
class EnvScope {
 public:
  // Clearing comes before setting, so a case that names only LANG still runs with the other three
  // unset.
  explicit EnvScope(const std::map<std::string, std::string>& set) {
    for (const char* name : kVars)
      scope_.set(name, std::nullopt);
    for (const auto& [name, value] : set)
      scope_.set(name, value);
  }

 private:
  brinn::testing::EnvScope scope_;
};

TEST(DetectLanguage, FollowsTheLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  };
  // LANGUAGE "nb:de" with LANG de_DE gives "en", because the first non-empty LANGUAGE entry
  // decides. LC_ALL "C" outranks LANG. An empty LANGUAGE, or one of colons only, moves on to LANG.
  // "zh_CN.TW" gives zh-Hans because ".TW" is cut off as an encoding. "-de", "_de", ".de" and
  // "@de" all leave an empty first subtag.
  const std::vector<Case> cases = {
      {{}, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt"},
      {{{"LANG", "en_GB"}}, "en"},
      {{{"LANGUAGE", "nb:de"}}, "en"},
      {{{"LANGUAGE", "nb:de"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANGUAGE", ":de"}}, "de"},
      {{{"LANGUAGE", "::"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANGUAGE", "it"}, {"LC_ALL", "C"}}, "it"},
      {{{"LANGUAGE", "es_ES:fr"}, {"LC_ALL", "de_DE.UTF-8"}}, "es"},
      {{{"LANGUAGE", "\xff"}, {"LANG", "ko_KR.UTF-8"}}, "ko"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "ko_KR.UTF-8"}}, "ko"},
      {{{"LC_ALL", "fr_FR\xc0"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de"}}, "it"},
      {{{"LC_MESSAGES", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", ""}, {"LANG", "zh_TW.UTF-8"}}, "zh-Hant"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "de_DE@euro"}}, "de"},
      {{{"LANG", "EN_us"}}, "en"},
      {{{"LANG", "zh_TW.UTF-8"}}, "zh-Hant"},
      {{{"LANG", "zh-HK"}}, "zh-Hant"},
      {{{"LANG", "zh_MO"}}, "zh-Hant"},
      {{{"LANG", "zh-Hant"}}, "zh-Hant"},
      {{{"LANG", "zh-hant-CN"}}, "zh-Hant"},
      {{{"LANG", "zh-Hans-HK"}}, "zh-Hant"},
      {{{"LANG", "zh--tw"}}, "zh-Hant"},
      {{{"LANG", "zh"}}, "zh-Hans"},
      {{{"LANG", "zh_CN.UTF-8"}}, "zh-Hans"},
      {{{"LANG", "zh-SG"}}, "zh-Hans"},
      {{{"LANG", "zh-Hans"}}, "zh-Hans"},
      {{{"LANG", "zh_CN.TW"}}, "zh-Hans"},
      {{{"LANG", "deu"}}, "en"},
      {{{"LANG", "e"}}, "en"},
      {{{"LANG", "-de"}}, "en"},
      {{{"LANG", "_de"}}, "en"},
      {{{"LANG", ".de"}}, "en"},
      {{{"LANG", "@de"}}, "en"},
      {{{"LANG", "sr@latin"}}, "en"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.env)
      what += k + "=" + v + " ";
    SCOPED_TRACE(what);
    // Built inside the loop, so each case's settings are undone before the next case runs.
    EnvScope env(c.env);
    EXPECT_EQ(brinn::detect_language(), c.expected);
  }
}

TEST(NormalizeLanguage, GivesATagOrNothing) {
  // "zh-twx" is zh-Hans because subtags must match whole. "ko-" has an empty second subtag that is
  // never looked at. The length check counts bytes, so a two-byte letter passes it but matches no
  // tag.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"de_DE.UTF-8", "de"},      {"PT", "pt"},
      {"ja.eucJP@x", "ja"},       {"ko-", "ko"},
      {"zh-TW", "zh-Hant"},       {"ZH_x_HANT", "zh-Hant"},
      {"zh-twx", "zh-Hans"},      {"", std::nullopt},
      {"C", std::nullopt},        {"nb_NO", std::nullopt},
      {"\xc3\xa9", std::nullopt},  // two bytes, one character
      {"-", std::nullopt},        {"eng", std::nullopt},
  };
  for (const auto& [locale, expected] : cases) {
    SCOPED_TRACE(locale);
    const auto got = brinn::normalize_language(locale);
    // Comparing presence first avoids dereferencing an empty optional when the two disagree.
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (got) {
      EXPECT_EQ(*got, *expected);
    }
  }
}

}  // namespace
