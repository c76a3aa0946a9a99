// save_settings: the written layout, directory and file modes, failures, round trips.
#include "settings/settings.h"
#include "settings/tests/golden_cases.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace wenu_settings {
namespace {

// Only the permission bits are kept, setuid, setgid and sticky included. When stat fails it
// returns 07777, which none of the modes the tests expect equals, so a missing path fails the
// comparison.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return 07777;
  return st.st_mode & 07777;
}

// Uses lstat, so a symbolic link is found by itself, whether or not its target exists.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// This is the temporary file name the tests expect save_settings to use. It is built from this
// process's id, so it only matches within the running test process.
std::string temporary_name() {
  return "settings.tmp-" + std::to_string(::getpid());
}

// Sets the umask for one scope.
struct Umask {
  // umask returns the mask it replaces. The destructor puts that mask back, so a failed assertion
  // that leaves the scope still restores the process-wide mask.
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

// This is the exact text written for Settings::defaults(): two-space indent, keys in table order
// and a newline after the closing brace. Later tests compare against it to tell whether a save
// wrote the whole record.
const char* const kDefaultText =
    "{\n"
    "  \"shortcut\": {\n"
    "    \"kind\": \"modifier\",\n"
    "    \"key_code\": 61,\n"
    "    \"modifiers\": 0\n"
    "  },\n"
    "  \"shortcut_mode\": \"both\",\n"
    "  \"confirm_cancel\": true,\n"
    "  \"submits\": false,\n"
    "  \"keeps_history\": true,\n"
    "  \"polish\": false,\n"
    "  \"paragraphs\": true,\n"
    "  \"paragraphs_always\": [],\n"
    "  \"paragraphs_never\": [],\n"
    "  \"muted\": false,\n"
    "  \"mic\": null,\n"
    "  \"words\": [],\n"
    "  \"heard\": [],\n"
    "  \"pill\": \"bottom\",\n"
    "  \"updates\": true,\n"
    "  \"welcomed\": false\n"
    "}\n";

TEST(SaveSettings, WritesTheDefaultRecordExactly) {
  wenu_test::TempDir tmp;
  ASSERT_TRUE(save_settings(Settings::defaults(), tmp.path()).ok());
  std::string text = wenu_test::read_text(tmp / "settings.json");
  EXPECT_EQ(text, kDefaultText);
  // The size and the 22 lines, each ending in a newline, pin the literal itself, so an edit that
  // drops a line or a byte is caught.
  EXPECT_EQ(text.size(), 402u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
}

// Whole files, byte for byte: escapes, empty and nested lists, the largest integers,
// non-ASCII text and U+FFFD, controls, "/" and U+007F, empty strings, every field at its ends.
TEST(SaveSettings, WritesTheGoldenFilesExactly) {
  for (const wenu_golden::GoldenCase& c : wenu_golden::golden_cases()) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> golden =
        wenu_test::read_file(std::string(SETTINGS_GOLDEN_DIR) + "/" + c.name + ".json");
    ASSERT_TRUE(golden.has_value());
    // settings_text gives the record without the final newline, which the saved file adds; the
    // golden file holds the saved form.
    EXPECT_EQ(settings_text(c.settings) + "\n", *golden);
    wenu_test::TempDir tmp;
    ASSERT_TRUE(save_settings(c.settings, tmp.path()).ok());
    EXPECT_EQ(wenu_test::read_text(tmp / "settings.json"), *golden);
    EXPECT_EQ(load_settings(tmp.path()), c.settings);
  }
}

// Fragments of the written text for records that differ from the defaults in one field.
struct LayoutCase {
  const char* name;
  std::function<void(Settings&)> change;
  std::string fragment;
};

// Each fragment begins with a newline and the indent and ends with the separator that follows, so
// it matches whole lines at their depth. A ",\n" ending marks a field that is not last; the
// welcomed case ends in "\n}\n" with no comma.
TEST(SaveSettings, LaysOutEachKindOfValue) {
  std::vector<LayoutCase> cases = {
      {"mode absent", [](Settings& s) { s.shortcut_mode.reset(); },
       "\n  \"shortcut_mode\": null,\n"},
      {"mic given", [](Settings& s) { s.mic = "alsa_input.usb"; },
       "\n  \"mic\": \"alsa_input.usb\",\n"},
      {"two words",
       [](Settings& s) {
         s.words = {"Wenu", "brinn"};
       },
       "\n  \"words\": [\n    \"Wenu\",\n    \"brinn\"\n  ],\n"},
      {"one heard entry",
       [](Settings& s) {
         s.heard = {{"when you", "Wenu"}};
       },
       "\n  \"heard\": [\n    {\n      \"heard\": \"when you\",\n      \"word\": \"Wenu\"\n"
       "    }\n  ],\n"},
      {"two heard entries",
       [](Settings& s) {
         s.heard = {{"a", "b"}, {"c", "d"}};
       },
       "\n    {\n      \"heard\": \"a\",\n      \"word\": \"b\"\n    },\n    {\n"
       "      \"heard\": \"c\",\n      \"word\": \"d\"\n    }\n  ],\n"},
      {"escapes", [](Settings& s) { s.pill = std::string("\"\\\t\x1f\b\f\n\r\x01", 9); },
       "\n  \"pill\": \"\\\"\\\\\\t\\u001f\\b\\f\\n\\r\\u0001\",\n"},
      {"no escapes for slash, DEL and non-ASCII",
       [](Settings& s) { s.pill = "a/b\x7f\xC3\xA9\xE5\xA3\xB0"; },
       "\n  \"pill\": \"a/b\x7f\xC3\xA9\xE5\xA3\xB0\",\n"},
      {"largest modifiers",
       [](Settings& s) {
         // These are the largest 16-bit and 64-bit unsigned values, and the fragment expects every
         // digit of the second.
         s.shortcut = {"fn", 65535, 18446744073709551615ull};
       },
       "\n    \"kind\": \"fn\",\n    \"key_code\": 65535,\n    \"modifiers\": "
       "18446744073709551615\n  },\n"},
      {"last field true", [](Settings& s) { s.welcomed = true; }, "\n  \"welcomed\": true\n}\n"},
  };
  wenu_test::TempDir tmp;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = Settings::defaults();
    c.change(s);
    ASSERT_TRUE(save_settings(s, tmp.path()).ok());
    std::string text = wenu_test::read_text(tmp / "settings.json");
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
    EXPECT_EQ(load_settings(tmp.path()), s);
  }
}

// Every record written reads back equal, also from records a load brought in.
TEST(SaveSettings, RoundTrips) {
  // The reader accepts several shapes here: a heard entry as a two-element array or as an object
  // with keys in either order, repeated and empty list items, and a whole record as a positional
  // array in the last file.
  std::vector<std::string> files = {
      R"({"shortcut": {"kind": "fn", "key_code": 63, "modifiers": 8}, "muted": true})",
      R"({"pill": "left", "shortcut_mode": null})",
      R"({"words": ["b", "a", "b"], "paragraphs_always": ["x", "x"], "paragraphs_never": [""]})",
      R"({"heard": [["a", "b"], {"word": "d", "heard": "c"}], "mic": ""})",
      R"({"mic": "\u0000\u001f\"\\/\u00e9\ud83d\ude00", "pill": "\t"})",
      R"([["m", 0, 18446744073709551615], "tap", false, true, false, true, false, [], [], true,
          "m", ["w"], [], "hidden", false, true])",
  };
  wenu_test::TempDir tmp;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // parse_settings takes the text itself, not a directory, and returns nothing for text it
    // rejects; every input here must be accepted.
    std::optional<Settings> read = parse_settings(file);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(save_settings(*read, tmp.path()).ok());
    EXPECT_EQ(load_settings(tmp.path()), *read);
    // A second save of what was read gives the same text.
    std::string first = wenu_test::read_text(tmp / "settings.json");
    ASSERT_TRUE(save_settings(load_settings(tmp.path()), tmp.path()).ok());
    EXPECT_EQ(wenu_test::read_text(tmp / "settings.json"), first);
  }
}

// A command loads, changes one field and saves: what it did not change stays as the file had it,
// values the window never writes included.
TEST(SaveSettings, KeepsWhatTheChangeDidNotTouch) {
  struct KeepCase {
    const char* name;
    std::string file;
    std::function<void(Settings&)> change;
    std::string fragment;  // in the text written after the change
  };
  std::vector<KeepCase> cases = {
      {"unknown pill", R"({"pill": "left"})", [](Settings& s) { s.muted = true; },
       "\n  \"pill\": \"left\",\n"},
      {"fn shortcut", R"({"shortcut": {"kind": "fn", "key_code": 63, "modifiers": 8}})",
       [](Settings& s) { s.muted = true; },
       "\n    \"kind\": \"fn\",\n    \"key_code\": 63,\n    \"modifiers\": 8\n"},
      {"mode null", R"({"shortcut_mode": null})", [](Settings& s) { s.submits = true; },
       "\n  \"shortcut_mode\": null,\n"},
      {"lists in order with repeats",
       R"({"words": ["b", "a", "b"], "heard": [["x", "y"], ["x", "y"]]})",
       [](Settings& s) { s.pill = "top"; },
       "\n  \"words\": [\n    \"b\",\n    \"a\",\n    \"b\"\n  ],\n"},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    wenu_test::TempDir tmp;
    // The file is written directly, without save_settings, so its layout and values come only from
    // the case's text.
    std::ofstream(tmp / "settings.json") << c.file;
    Settings before = load_settings(tmp.path());
    // A load that fell back to the defaults would leave the case checking nothing the file held.
    ASSERT_NE(before, Settings::defaults());
    Settings changed = before;
    c.change(changed);
    ASSERT_TRUE(save_settings(changed, tmp.path()).ok());
    EXPECT_NE(wenu_test::read_text(tmp / "settings.json").find(c.fragment), std::string::npos);
    EXPECT_EQ(load_settings(tmp.path()), changed);
  }
}

TEST(SaveSettings, CreatesPrivateDirectoriesUnderTheUmask) {
  struct ModeCase {
    mode_t umask;
    mode_t parent;
  };
  // mkdir applies the umask, so the parent made along the way gets 0777 minus the mask: 022 gives
  // 0755, 077 gives 0700 and 002 gives 0775. The configuration directory must be 0700 whatever the
  // mask, and the file 0600, since 0600 & ~002 is still 0600.
  for (ModeCase c : {ModeCase{022, 0755}, ModeCase{077, 0700}, ModeCase{002, 0775}}) {
    SCOPED_TRACE(c.umask);
    wenu_test::TempDir tmp;
    Umask mask(c.umask);
    std::string parent = tmp / "a";
    std::string config = parent + "/b";
    ASSERT_TRUE(save_settings(Settings::defaults(), config).ok());
    EXPECT_EQ(mode_of(parent), c.parent);
    EXPECT_EQ(mode_of(config), 0700u);
    EXPECT_EQ(mode_of(config + "/settings.json"), 0600u & ~c.umask);
  }
}

TEST(SaveSettings, MakesAnExistingDirectoryAndFilePrivate) {
  wenu_test::TempDir tmp;
  Umask mask(022);
  std::string config = tmp / "config";
  // mkdir is subject to the umask, so chmod sets 0755 outright. With the 0644 file, both objects
  // carry group and other read bits that the save must remove.
  ASSERT_EQ(::mkdir(config.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(config.c_str(), 0755), 0);
  std::ofstream(config + "/settings.json") << "{}";
  ASSERT_EQ(::chmod((config + "/settings.json").c_str(), 0644), 0);
  ASSERT_TRUE(save_settings(Settings::defaults(), config).ok());
  EXPECT_EQ(mode_of(config), 0700u);
  EXPECT_EQ(mode_of(config + "/settings.json"), 0600u);
}

TEST(SaveSettings, ReusesAnExistingTemporaryFile) {
  wenu_test::TempDir tmp;
  // 5000 bytes is longer than the 402-byte default text, so reading back exactly kDefaultText
  // shows the leftover was truncated rather than partly overwritten.
  std::ofstream(tmp / temporary_name()) << std::string(5000, 'x');
  ASSERT_TRUE(save_settings(Settings::defaults(), tmp.path()).ok());
  EXPECT_EQ(wenu_test::read_text(tmp / "settings.json"), kDefaultText);
  EXPECT_FALSE(exists(tmp / temporary_name()));
}

TEST(SaveSettings, FailsWithTheSystemErrorText) {
  struct FailCase {
    const char* name;
    std::function<std::string(const wenu_test::TempDir&)> prepare;  // the configuration directory
    std::string error;
    bool leaves_temporary;  // the full text stays in the temporary file
  };
  // Each expected text is the system's error message followed by its number: EEXIST, ENOTDIR and
  // EISDIR on Linux.
  std::vector<FailCase> cases = {
      {"directory is a regular file",
       [](const wenu_test::TempDir& t) {
         std::ofstream(t / "file") << "keep";
         return t / "file";
       },
       "File exists (os error 17)", false},
      {"ancestor is a regular file",
       [](const wenu_test::TempDir& t) {
         std::ofstream(t / "file") << "keep";
         return t / "file/config";
       },
       "Not a directory (os error 20)", false},
      {"settings.json is a directory",
       [](const wenu_test::TempDir& t) {
         ::mkdir((t / "config").c_str(), 0700);
         ::mkdir((t / "config/settings.json").c_str(), 0700);
         // With settings.json a non-empty directory, the temporary file is written in full before
         // the last step fails. It is left holding the whole default text, and the directory's
         // content stays as it was.
         std::ofstream(t / "config/settings.json/inside") << "keep";
         return t / "config";
       },
       "Is a directory (os error 21)", true},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    wenu_test::TempDir tmp;
    std::string config = c.prepare(tmp);
    brinn::Result<void> saved = save_settings(Settings::defaults(), config);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.error);
    // In the first two cases the configuration directory never exists, so no temporary file could
    // be made there and the blocking file keeps its content.
    if (c.leaves_temporary) {
      EXPECT_EQ(wenu_test::read_text(config + "/" + temporary_name()), kDefaultText);
      EXPECT_EQ(wenu_test::read_text(config + "/settings.json/inside"), "keep");
    } else {
      EXPECT_EQ(wenu_test::read_text(tmp / "file"), "keep");
      EXPECT_FALSE(exists(config + "/" + temporary_name()));
    }
  }
}

TEST(SaveSettings, ReportsAFullDisk) {
  // /dev/full takes no bytes: the temporary file's write fails with ENOSPC.
  if (!exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  wenu_test::TempDir tmp;
  // The symbolic link sits where save_settings puts its temporary file, so the save writes through
  // it to /dev/full.
  ASSERT_EQ(::symlink("/dev/full", (tmp / temporary_name()).c_str()), 0);
  std::ofstream(tmp / "settings.json") << R"({"muted": true})";
  brinn::Result<void> saved = save_settings(Settings::defaults(), tmp.path());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "No space left on device (os error 28)");
  // The failed write leaves the existing settings.json with its earlier content, byte for byte.
  EXPECT_EQ(wenu_test::read_text(tmp / "settings.json"), R"({"muted": true})");
}

}  // namespace
}  // namespace wenu_settings
