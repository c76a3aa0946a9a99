/*
 * Tests AppDirs::make and xdg_dir by controlling the environment. In each case every directory
 * variable is cleared, the case's own variables are set, and the four resulting strings are
 * compared. The cases cover unusable values (empty or ill-formed UTF-8), relative and root values,
 * paths left unnormalised, the runtime fallback to state, and Unicode lower-casing of the name. A
 * last test runs make inside a fresh temporary tree and checks that the tree stays empty.
 */
#include <brinn/dirs.h>
#include <brinn/env_scope.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These are all the variables make reads. Clearing all of them keeps the runner's own HOME or XDG
// values out of every case's expectations.
const char* const kVars[] = {"HOME",           "USERPROFILE",    "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

// Unsets every directory variable, sets the given ones, and puts all back at the end.
class EnvScope {
 public:
  // The clearing loop runs before the setting loop, so a variable named in the map ends with its
  // given value. A case therefore lists only what it sets.
  explicit EnvScope(const std::map<std::string, std::string>& set) {
    for (const char* name : kVars)
      scope_.set(name, std::nullopt);
    for (const auto& [name, value] : set)
      scope_.set(name, value);
  }

 private:
  brinn::testing::EnvScope scope_;
};

// what labels the case in failure traces, env holds every variable present, app is the name passed
// to make, and the last four fields are the expected paths.
struct DirsCase {
  const char* what;
  std::map<std::string, std::string> env;
  std::string app;
  std::string data, config, state, runtime;
};

TEST(AppDirs, FollowsTheVariablesAndTheirFallbacks) {
  // In the overlong-HOME case, USERPROFILE is also unset, so both homes are unusable and "." is
  // expected. A relative XDG_CONFIG_HOME of "cfg" is used as it is, giving "cfg/wenu" with no home
  // in front. For "/", no slash is added, giving "/wenu".
  const std::vector<DirsCase> cases = {
      {"only HOME",
       {{"HOME", "/home/a"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"HOME with a trailing slash",
       {{"HOME", "/home/a/"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"empty HOME falls to USERPROFILE",
       {{"HOME", ""}, {"USERPROFILE", "/u"}},
       "Wenu",
       "/u/.local/share/wenu",
       "/u/.config/wenu",
       "/u/.local/state/wenu",
       "/u/.local/state/wenu"},
      {"HOME not UTF-8 falls to USERPROFILE",
       {{"HOME", "/home/\xff"}, {"USERPROFILE", "/u"}},
       "Wenu",
       "/u/.local/share/wenu",
       "/u/.config/wenu",
       "/u/.local/state/wenu",
       "/u/.local/state/wenu"},
      {"HOME with an overlong encoding counts as unset",
       {{"HOME", "/home/\xc0\xaf"}},
       "Wenu",
       "./.local/share/wenu",
       "./.config/wenu",
       "./.local/state/wenu",
       "./.local/state/wenu"},
      {"non-ASCII HOME is used as it is",
       {{"HOME", "/home/jos\xc3\xa9"}},
       "Wenu",
       "/home/jos\xc3\xa9/.local/share/wenu",
       "/home/jos\xc3\xa9/.config/wenu",
       "/home/jos\xc3\xa9/.local/state/wenu",
       "/home/jos\xc3\xa9/.local/state/wenu"},
      {"neither HOME nor USERPROFILE",
       {},
       "Wenu",
       "./.local/share/wenu",
       "./.config/wenu",
       "./.local/state/wenu",
       "./.local/state/wenu"},
      {"both empty",
       {{"HOME", ""}, {"USERPROFILE", ""}},
       "Wenu",
       "./.local/share/wenu",
       "./.config/wenu",
       "./.local/state/wenu",
       "./.local/state/wenu"},
      {"empty XDG_CONFIG_HOME uses the fallback",
       {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", ""}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"XDG_CONFIG_HOME not UTF-8 uses the fallback",
       {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/c\xed\xa0\x80"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"relative XDG_CONFIG_HOME",
       {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "cfg"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "cfg/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"XDG_CONFIG_HOME is the root",
       {{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"values are not cleaned up",
       {{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/d//x/../y/"}},
       "Wenu",
       "/d//x/../y/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"every variable set",
       {{"HOME", "/home/a"},
        {"XDG_DATA_HOME", "/d"},
        {"XDG_CONFIG_HOME", "/c"},
        {"XDG_STATE_HOME", "/s"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"}},
       "Wenu",
       "/d/wenu",
       "/c/wenu",
       "/s/wenu",
       "/run/user/1000/wenu"},
      {"runtime falls back to the XDG_STATE_HOME directory",
       {{"HOME", "/home/a"}, {"XDG_STATE_HOME", "/s"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/s/wenu",
       "/s/wenu"},
      {"empty XDG_RUNTIME_DIR",
       {{"HOME", "/home/a"}, {"XDG_STATE_HOME", "/s"}, {"XDG_RUNTIME_DIR", ""}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/s/wenu",
       "/s/wenu"},
      {"XDG_RUNTIME_DIR not UTF-8",
       {{"HOME", "/home/a"}, {"XDG_RUNTIME_DIR", "/run/\x80"}},
       "Wenu",
       "/home/a/.local/share/wenu",
       "/home/a/.config/wenu",
       "/home/a/.local/state/wenu",
       "/home/a/.local/state/wenu"},
      {"relative HOME",
       {{"HOME", "h"}},
       "Wenu",
       "h/.local/share/wenu",
       "h/.config/wenu",
       "h/.local/state/wenu",
       "h/.local/state/wenu"},
      {"Unicode lower-casing with the final sigma",
       {{"HOME", "/home/a"}},
       "\xce\x9f\xce\x94\xce\x9f\xce\xa3",                       // ΟΔΟΣ
       "/home/a/.local/share/\xce\xbf\xce\xb4\xce\xbf\xcf\x82",  // οδος
       "/home/a/.config/\xce\xbf\xce\xb4\xce\xbf\xcf\x82",
       "/home/a/.local/state/\xce\xbf\xce\xb4\xce\xbf\xcf\x82",
       "/home/a/.local/state/\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},
      {"capitals and a space stay one component",
       {{"HOME", "/h"}},
       "My \xc3\x84PP",  // My ÄPP
       "/h/.local/share/my \xc3\xa4pp",
       "/h/.config/my \xc3\xa4pp",
       "/h/.local/state/my \xc3\xa4pp",
       "/h/.local/state/my \xc3\xa4pp"},
  };
  // Each iteration ends its own EnvScope, so one case's variables are put back before the next
  // case sets its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnvScope env(c.env);
    const brinn::AppDirs dirs = brinn::AppDirs::make(c.app);
    EXPECT_EQ(dirs.data, c.data);
    EXPECT_EQ(dirs.config, c.config);
    EXPECT_EQ(dirs.state, c.state);
    EXPECT_EQ(dirs.runtime, c.runtime);
  }
}

// xdg_dir is called directly, so the home and the fallback come from each case rather than from
// HOME.
TEST(XdgDir, JoinsTheVariableOrTheFallback) {
  struct Case {
    const char* what;
    std::optional<std::string> value;
    std::string home, default_relative, expected;
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt, "/h", ".cache", "/h/.cache/app"},
      {"set", "/v", "/h", ".cache", "/v/app"},
      {"set with a trailing slash", "/v/", "/h", ".cache", "/v/app"},
      {"empty", "", "/h", ".cache", "/h/.cache/app"},
      {"not UTF-8", "/v\xfe", "/h", ".cache", "/h/.cache/app"},
      {"truncated sequence", "/v\xe2\x82", "/h", ".cache", "/h/.cache/app"},
      {"above U+10FFFF", "/v\xf4\x90\x80\x80", "/h", ".cache", "/h/.cache/app"},
      {"four-byte character", "/v\xf0\x9f\x8e\xa4", "/h", ".cache", "/v\xf0\x9f\x8e\xa4/app"},
      {"empty home", std::nullopt, "", ".cache", ".cache/app"},
      {"absolute fallback replaces home", std::nullopt, "/h", "/abs", "/abs/app"},
  };
  // A variable of the test's own, set or unset per case and unset again after the loop, so it does
  // not outlive the test.
  const char* const var = "BRINN_DIRS_TEST_VARIABLE";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A missing value means unset. This differs from the empty-string case, which does set the
    // variable to "" yet still expects the fallback.
    if (c.value) {
      setenv(var, c.value->c_str(), 1);
    } else {
      unsetenv(var);
    }
    EXPECT_EQ(brinn::xdg_dir(c.home, "app", var, c.default_relative), c.expected);
  }
  unsetenv(var);
}

// Collects every entry below root.
std::vector<fs::path> tree(const fs::path& root) {
  // The iterator starts at root, which the test created, so an empty vector means nothing at all
  // was made below it.
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(e.path());
  return out;
}

TEST(AppDirs, CreatesNothingOnDisk) {
  // The process id in the name keeps concurrent runs apart, and remove_all clears anything already
  // at that path.
  const fs::path root = fs::temp_directory_path() / ("brinn-dirs-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path before = fs::current_path();
  // Moving into root makes relative results such as "cfg/wenu" and "./.config/wenu" point inside
  // root, so anything created through them would show up in the scan.
  fs::current_path(root);
  {
    // Relative paths land under the working directory, absolute ones under root.
    EnvScope env({{"HOME", (root / "home").string()}, {"XDG_CONFIG_HOME", "cfg"}});
    const brinn::AppDirs dirs = brinn::AppDirs::make("Wenu");
    EXPECT_EQ(dirs.config, "cfg/wenu");
    EXPECT_EQ(dirs.data, (root / "home/.local/share/wenu").string());
  }
  {
    EnvScope env({});
    const brinn::AppDirs dirs = brinn::AppDirs::make("Wenu");
    EXPECT_EQ(dirs.config, "./.config/wenu");
  }
  // The old working directory is restored before the check. The scan must find root empty: neither
  // the absolute paths under root/home nor the relative ones may have been created.
  fs::current_path(before);
  EXPECT_TRUE(tree(root).empty());
  fs::remove_all(root);
}

}  // namespace
