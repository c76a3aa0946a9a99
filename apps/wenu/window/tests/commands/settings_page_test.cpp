// The settings command: the menu's lines for real settings files, engine replies and
// microphone lists, its labels, and its exact JSON form.

#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <wenu_version.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using json = nlohmann::ordered_json;
using wenu_settings::Settings;
using wenu_test::EngineReply;
using wenu_test::TestWorld;

// Goes between "Wenu" and the phase in the running status title; the status cases build their
// expected titles with it.
const std::string kDot = "\xC2\xB7";

// Calls the settings command with empty args and parses the payload. Without a state it uses the
// world's default state. The handled and ok checks are EXPECTs, not ASSERTs, so a failed call
// still reaches json::parse, which throws on a payload that is not JSON.
json settings_of(const TestWorld& env, const wenu_window::AppState* state = nullptr) {
  wenu_window::AppState english = env.state();
  auto answer = env.call("settings", "{}", state ? state : &english);
  EXPECT_TRUE(answer.handled);
  EXPECT_TRUE(answer.ok) << answer.payload;
  return json::parse(answer.payload);
}

// The actions of the checked rows.
std::set<std::string> checked_actions(const json& page) {
  // Only lines of kind row count. A checked row without a string action is recorded as "(no
  // action)", so a checked heading shows up as a mismatch instead of vanishing.
  std::set<std::string> out;
  for (const json& l : page["lines"]) {
    if (l["kind"] == "row" && l["checked"] == true)
      out.insert(l["action"].is_string() ? l["action"].get<std::string>() : "(no action)");
  }
  return out;
}

// Where the first line whose `key` is `value` stands; the line count when none is.
std::size_t index_of(const json& page, const char* key, const std::string& value) {
  // Only lines that have the key are compared, so separators, which carry nothing but kind, are
  // skipped. A miss records a non-fatal failure and returns lines.size(), which row and titled
  // compare against before they index.
  const json& lines = page["lines"];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(key) && lines[i][key] == value)
      return i;
  }
  ADD_FAILURE() << "no line with " << key << " " << value;
  return lines.size();
}

// The row that runs `action`.
const json& row(const json& page, const std::string& action) {
  // Returned by reference on a miss, so it has to outlive the call; index_of has already recorded
  // the failure by then.
  static const json kNone;
  const std::size_t i = index_of(page, "action", action);
  return i < page["lines"].size() ? page["lines"][i] : kNone;
}

// The row titled `title`.
const json& titled(const json& page, const std::string& title) {
  static const json kNone;
  const std::size_t i = index_of(page, "title", title);
  return i < page["lines"].size() ? page["lines"][i] : kNone;
}

// The status row, always the first line.
const json& status_row(const json& page) {
  return page["lines"][0];
}

// The seven rows checked when no settings file exists: one per radio group (shortcut, mode, pill,
// mic) plus the three toggles that are on.
const std::set<std::string> kDefaultChecked = {"shortcut:right-alt",
                                               "mode:both",
                                               "toggle:confirm_cancel",
                                               "toggle:paragraphs",
                                               "toggle:keeps_history",
                                               "pill:bottom",
                                               "mic:default"};

// The default checked rows with `out` taken away and `in` added.
std::set<std::string> defaults_but(std::set<std::string> out, std::set<std::string> in) {
  // Erases before it inserts, so an action named in both sets ends up checked. Example:
  // defaults_but({"mode:both"}, {"mode:tap"}) gives the seven defaults with mode:tap in place of
  // mode:both.
  std::set<std::string> checked = kDefaultChecked;
  for (const std::string& action : out)
    checked.erase(action);
  checked.insert(in.begin(), in.end());
  return checked;
}

// With pactl failing and no engine, the page has exactly 31 lines. The parallel actions and titles
// tables below describe every line: "-" marks a separator, and "" marks the status row or a
// heading.
TEST(SettingsPage, DefaultsWithoutEngineOrMicrophones) {
  TestWorld env;
  env.fake_pactl(std::nullopt);  // pactl fails: no microphones
  json page = settings_of(env);
  const json& lines = page["lines"];
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(status_row(page)["title"], "Wenu is not running");
  EXPECT_EQ(titled(page, "Shortcut")["detail"], "Right Alt");
  EXPECT_EQ(checked_actions(page), kDefaultChecked);
  // With no engine there is no update information, so the check-updates detail is null rather than
  // an empty string.
  EXPECT_TRUE(row(page, "check-updates")["detail"].is_null());

  const std::vector<std::string> actions = {
      "",
      "-",
      "",
      "shortcut:right-alt",
      "shortcut:left-alt",
      "shortcut:right-ctrl",
      "shortcut:left-ctrl",
      "shortcut:right-super",
      "-",
      "mode:both",
      "mode:hold",
      "mode:tap",
      "-",
      "toggle:confirm_cancel",
      "toggle:submits",
      "toggle:paragraphs",
      "toggle:keeps_history",
      "toggle:muted",
      "-",
      "",
      "pill:bottom",
      "pill:top",
      "pill:top-right",
      "pill:hidden",
      "-",
      "",
      "mic:default",
      "-",
      "check-updates",
      "about",
      "author",
  };
  const std::vector<std::string> titles = {
      "Wenu is not running",
      "",
      "Shortcut",
      "Right Alt",
      "Left Alt",
      "Right Ctrl",
      "Left Ctrl",
      "Right Super",
      "",
      "Hold or tap",
      "Hold to talk",
      "Tap to start and stop",
      "",
      "Confirm before cancelling",
      "Press Return after typing",
      "Paragraphs",
      "Keep history",
      "Mute sounds",
      "",
      "Indicator",
      "Bottom center",
      "Top center",
      "Top right",
      "Hidden",
      "",
      "Microphone",
      "System default",
      "",
      "Check for Updates",
      "Wenu " + std::string(wenu::kVersion),
      "Made by Idrovan",
  };
  // Walks all 31 lines by index. SCOPED_TRACE tags each failure with the 1-based position.
  for (int i = 0; i < 31; ++i) {
    SCOPED_TRACE(i + 1);
    const json& l = lines[std::size_t(i)];
    if (actions[std::size_t(i)] == "-") {
      // The whole dump is compared, so a separator must carry no key other than kind.
      EXPECT_EQ(l.dump(), "{\"kind\":\"separator\"}");
      continue;
    }
    EXPECT_EQ(l["title"], titles[std::size_t(i)]);
    // An empty action marks a line that cannot be clicked: the status row and the Shortcut,
    // Indicator and Microphone headings. Each must be disabled, unchecked and have a null action.
    if (actions[std::size_t(i)].empty()) {
      EXPECT_TRUE(l["action"].is_null());
      EXPECT_EQ(l["enabled"], false);
      EXPECT_EQ(l["checked"], false);
    } else {
      EXPECT_EQ(l["action"], actions[std::size_t(i)]);
      EXPECT_EQ(l["enabled"], true);
    }
    // Only the Shortcut heading, which shows the current key, and the confirm_cancel toggle carry
    // a detail. The toggle's detail is checked after the loop.
    if (titles[std::size_t(i)] != "Shortcut" &&
        actions[std::size_t(i)] != "toggle:confirm_cancel") {
      EXPECT_TRUE(l["detail"].is_null());
    }
  }
  EXPECT_EQ(row(page, "toggle:confirm_cancel")["detail"], "Esc x2");
}

// Compares raw text. Key order in labels and in every line (kind, title, detail, enabled, checked,
// action) is part of the contract, and null fields must be written out, not omitted.
TEST(SettingsPage, WritesCompactJsonWithItsKeysInOrder) {
  TestWorld env;
  env.fake_pactl(std::nullopt);
  wenu_window::AppState state = env.state();
  auto answer = env.call("settings", "{}", &state);
  const std::string& text = answer.payload;
  EXPECT_TRUE(text.starts_with(
      "{\"labels\":{\"settingsTab\":\"Settings\",\"historyTab\":\"History\","
      "\"searchPlaceholder\":\"Search\",\"emptyHistory\":\"No dictations yet\","
      "\"copied\":\"COPIED\"},\"lines\":[{\"kind\":\"row\",\"title\":\"Wenu is not running\","
      "\"detail\":null,\"enabled\":false,\"checked\":false,\"action\":null},"
      "{\"kind\":\"separator\"},"
      "{\"kind\":\"row\",\"title\":\"Shortcut\",\"detail\":\"Right Alt\",\"enabled\":false,"
      "\"checked\":false,\"action\":null},"
      "{\"kind\":\"row\",\"title\":\"Right Alt\",\"detail\":null,\"enabled\":true,"
      "\"checked\":true,\"action\":\"shortcut:right-alt\"},"))
      << text;
  EXPECT_TRUE(text.ends_with(
      "{\"kind\":\"row\",\"title\":\"Made by Idrovan\",\"detail\":null,\"enabled\":true,"
      "\"checked\":false,\"action\":\"author\"}]}"))
      << text;
  EXPECT_EQ(json::parse(text).dump(), text);  // the compact form, nothing between tokens
}

// With an engine running but no settings file, building the page must not create the file, and the
// engine must receive only the status command.
TEST(SettingsPage, ReadsButNeverWritesAndAsksOnlyForTheStatus) {
  TestWorld env;
  auto& engine = env.start_engine();
  settings_of(env);
  EXPECT_FALSE(std::filesystem::exists(env.settings_path()));
  EXPECT_EQ(engine.commands(), std::vector<std::string>{"status"});
}

// reply is the engine's raw status line. update is the expected check-updates detail; nullopt
// means a null detail.
struct StatusCase {
  std::string reply;
  std::string title;
  std::optional<std::string> update;
};

TEST(SettingsPage, StatusRowAndUpdateDetailFollowTheReply) {
  // A missing or null phase reads as idle, and a missing model as ready; a model text such as
  // "Bereit" passes through unchanged. ok:false gives the not-running title but still passes the
  // update on. An empty update_available stays an empty detail, not null. Unknown keys such as
  // version are ignored. A model_percent of 256 makes the whole reply count as absent, update
  // included, just like text that is not JSON.
  const std::vector<StatusCase> cases = {
      {"{\"ok\":true}", "Wenu " + kDot + " idle (ready)", std::nullopt},
      {"{\"ok\":true,\"phase\":\"listening\",\"model\":\"loading\"}",
       "Wenu " + kDot + " listening (loading)", std::nullopt},
      {"{\"ok\":true,\"phase\":null,\"model\":\"Bereit\"}", "Wenu " + kDot + " idle (Bereit)",
       std::nullopt},
      {"{\"ok\":false,\"phase\":\"idle\",\"update_available\":\"0.3.0\"}", "Wenu is not running",
       "0.3.0"},
      {"{\"ok\":true,\"update_available\":\"\"}", "Wenu " + kDot + " idle (ready)", ""},
      {"{\"ok\":true,\"version\":\"9.9.9\"}", "Wenu " + kDot + " idle (ready)", std::nullopt},
      {"{\"ok\":true,\"model_percent\":256,\"update_available\":\"0.3.0\"}", "Wenu is not running",
       std::nullopt},
      {"not json", "Wenu is not running", std::nullopt},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.reply);
    TestWorld env;
    env.fake_pactl(std::nullopt);
    env.start_engine().set_reply_for("status", EngineReply::line(c.reply));
    json page = settings_of(env);
    EXPECT_EQ(status_row(page)["title"], c.title);
    if (c.update) {
      EXPECT_EQ(row(page, "check-updates")["detail"], *c.update);
    } else {
      EXPECT_TRUE(row(page, "check-updates")["detail"].is_null());
    }
  }
}

struct StoredCase {
  std::string name;
  std::function<void(Settings&)> change;
  std::string shortcut_detail;
  std::set<std::string> checked;
};

TEST(SettingsPage, CheckedRowsFollowTheStoredSettings) {
  // Two tab-separated pactl source lines; "mic listed" stores the second name. Listing both
  // microphones makes every page here 33 lines, two more than without microphones.
  const std::string sources =
      "1\talsa_input.usb-Blue_Yeti\tPipeWire\ts16le 2ch 48000Hz\tSUSPENDED\n"
      "2\tbluez_input.00:11:22\tPipeWire\ts16le 1ch 16000Hz\tRUNNING\n";
  // Values outside the known spellings leave their group with no checked row: shortcut_mode "Hold"
  // with a capital, pill "left", a mic missing from the pactl list, and an empty mic name. A reset
  // shortcut_mode falls back to mode:both, as with no file.
  const std::vector<StoredCase> cases = {
      {"left super",
       [](Settings& s) {
         // Code 55 with kind "modifier" is shown as Left Super. No row exists for it, so no
         // shortcut row is checked.
         s.shortcut = {"modifier", 55, 0};
       },
       "Left Super", defaults_but({"shortcut:right-alt"}, {})},
      {"right super",
       [](Settings& s) {
         s.shortcut = {"modifier", 54, 0};
       },
       "Right Super", defaults_but({"shortcut:right-alt"}, {"shortcut:right-super"})},
      {"fn",
       [](Settings& s) {
         // Kind "fn" is shown as Fn whatever the code; it also has no row.
         s.shortcut = {"fn", 61, 0};
       },
       "Fn", defaults_but({"shortcut:right-alt"}, {})},
      {"left alt with modifiers",
       [](Settings& s) {
         // Code 58 with 8 in the third field still maps to Left Alt, so that field does not change
         // which row is checked.
         s.shortcut = {"modifier", 58, 8};
       },
       "Left Alt", defaults_but({"shortcut:right-alt"}, {"shortcut:left-alt"})},
      {"mode Hold", [](Settings& s) { s.shortcut_mode = "Hold"; }, "Right Alt",
       defaults_but({"mode:both"}, {})},
      {"mode none", [](Settings& s) { s.shortcut_mode.reset(); }, "Right Alt", kDefaultChecked},
      {"mode tap", [](Settings& s) { s.shortcut_mode = "tap"; }, "Right Alt",
       defaults_but({"mode:both"}, {"mode:tap"})},
      {"toggles flipped",
       [](Settings& s) {
         // Flips all five toggles away from their defaults. The three checked defaults drop out,
         // and submits and muted come in.
         s.confirm_cancel = false;
         s.submits = true;
         s.paragraphs = false;
         s.keeps_history = false;
         s.muted = true;
       },
       "Right Alt",
       defaults_but({"toggle:confirm_cancel", "toggle:paragraphs", "toggle:keeps_history"},
                    {"toggle:submits", "toggle:muted"})},
      {"pill left", [](Settings& s) { s.pill = "left"; }, "Right Alt",
       defaults_but({"pill:bottom"}, {})},
      {"pill top-right", [](Settings& s) { s.pill = "top-right"; }, "Right Alt",
       defaults_but({"pill:bottom"}, {"pill:top-right"})},
      {"mic not listed", [](Settings& s) { s.mic = "alsa_input.gone"; }, "Right Alt",
       defaults_but({"mic:default"}, {})},
      {"mic listed", [](Settings& s) { s.mic = "bluez_input.00:11:22"; }, "Right Alt",
       defaults_but({"mic:default"}, {"mic:bluez_input.00:11:22"})},
      {"mic empty name", [](Settings& s) { s.mic = ""; }, "Right Alt",
       defaults_but({"mic:default"}, {})},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld env;
    env.fake_pactl(sources);
    // Starts from the defaults, changes one field and saves, so each case reads exactly one
    // changed field from a real settings file.
    Settings s = Settings::defaults();
    c.change(s);
    env.save(s);
    json page = settings_of(env);
    ASSERT_EQ(page["lines"].size(), 33u);
    EXPECT_EQ(titled(page, "Shortcut")["detail"], c.shortcut_detail);
    EXPECT_EQ(checked_actions(page), c.checked);
  }
}

TEST(SettingsPage, OneRowPerMicrophoneDefaultFirst) {
  TestWorld env;
  // The second source is the monitor of an output, and the 33-line count shows it gets no row. The
  // last argument names the sound server's default source, and that source is listed first even
  // though pactl prints it last.
  env.fake_pactl(
      "1\talsa_input.pci-0000_00_1f.3.analog-stereo\tPipeWire\ts32le 2ch 48000Hz\tSUSPENDED\n"
      "2\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tPipeWire\ts32le\tIDLE\n"
      "3\tbluez_input.AA:BB\tPipeWire\ts16le 1ch 16000Hz\tRUNNING\n",
      "bluez_input.AA:BB\n");
  json page = settings_of(env);
  ASSERT_EQ(page["lines"].size(), 33u);
  // The microphones follow the system default row, the sound server's default first.
  const json& lines = page["lines"];
  // The first microphone row follows mic:default. The ASSERT_LT keeps first + 4 inside the lines
  // before anything is indexed.
  const std::size_t first = index_of(page, "action", "mic:default") + 1;
  ASSERT_LT(first + 4, lines.size());
  // In each example here the title is the name after its last dot, with dashes and underscores
  // turned into spaces: "bluez_input.AA:BB" gives "AA:BB".
  EXPECT_EQ(lines[first].dump(),
            "{\"kind\":\"row\",\"title\":\"AA:BB\",\"detail\":null,\"enabled\":true,"
            "\"checked\":false,\"action\":\"mic:bluez_input.AA:BB\"}");
  EXPECT_EQ(lines[first + 1]["title"], "analog stereo");
  EXPECT_EQ(lines[first + 1]["action"], "mic:alsa_input.pci-0000_00_1f.3.analog-stereo");
  EXPECT_EQ(lines[first + 2].dump(), "{\"kind\":\"separator\"}");
  EXPECT_EQ(lines[first + 3]["action"], "check-updates");
  EXPECT_EQ(lines.back()["action"], "author");
}

TEST(SettingsPage, TranslatedTitlesAndLabels) {
  TestWorld env;
  env.fake_pactl(std::nullopt);
  brinn::Words texts;
  texts.lang = "xx";
  texts.table = {
      {"Confirm before cancelling", "\xE2\x8C\x98 Abbruch \xE2\x8C\x98\xE2\x8C\x98"},
      {"Settings", "R\xC3\xA9glages\xE2\x80\xA6\xE2\x80\xA6"},
      {"History", "Verlauf \xE2\x80\xA6"},
      {"Search", "Suche\xE2\x80\xA6"},
      {"No dictations yet", "\xE2\x80\xA6"},
      {"COPIED", "\"KOPIERT\"\t"},
      {"Wenu is not running", "Wenu l\xC3\xA4uft nicht"},
  };
  wenu_window::AppState state = env.state_with(texts);
  json page = settings_of(env, &state);
  // Each \xE2\x8C\x98 sequence in the table text comes out as "Ctrl+", all three of them. The
  // detail is untouched by translation.
  EXPECT_EQ(row(page, "toggle:confirm_cancel")["title"], "Ctrl+ Abbruch Ctrl+Ctrl+");
  EXPECT_EQ(row(page, "toggle:confirm_cancel")["detail"], "Esc x2");
  EXPECT_EQ(status_row(page)["title"], "Wenu l\xC3\xA4uft nicht");
  const json& labels = page["labels"];
  // Both trailing \xE2\x80\xA6 sequences are stripped from the tab label.
  EXPECT_EQ(labels["settingsTab"], "R\xC3\xA9glages");
  // The space before the stripped sequence is kept, so only that sequence is removed, not trailing
  // white space.
  EXPECT_EQ(labels["historyTab"], "Verlauf ");
  EXPECT_EQ(labels["searchPlaceholder"], "Suche\xE2\x80\xA6");  // only the tabs lose it
  // Not a tab label, so a text made only of that sequence stays as it is.
  EXPECT_EQ(labels["emptyHistory"], "\xE2\x80\xA6");
  EXPECT_EQ(labels["copied"], "\"KOPIERT\"\t");

  auto answer = env.call("settings", "{}", &state);
  EXPECT_NE(answer.payload.find("\"copied\":\"\\\"KOPIERT\\\"\\t\""), std::string::npos);
  EXPECT_NE(answer.payload.find("R\xC3\xA9glages"), std::string::npos);  // raw UTF-8
}

// A different trailing sequence (\xE2\x8B\xAF) stays. A tab text made only of repeated
// \xE2\x80\xA6 is stripped to an empty label.
TEST(SettingsPage, OtherEllipsesAndAnAllEllipsisTabStay) {
  TestWorld env;
  env.fake_pactl(std::nullopt);
  brinn::Words texts;
  texts.table = {{"Settings", "A\xE2\x8B\xAF"}, {"History", "\xE2\x80\xA6\xE2\x80\xA6"}};
  wenu_window::AppState state = env.state_with(texts);
  json page = settings_of(env, &state);
  EXPECT_EQ(page["labels"]["settingsTab"], "A\xE2\x8B\xAF");
  EXPECT_EQ(page["labels"]["historyTab"], "");
}

TEST(SettingsPage, ShippedTablesKeepTheTabNamesInEnglish) {
  // Every shipped table keeps both tab labels in English. The toggle title and the microphone
  // heading must still come from the table.
  for (const char* tag : {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "zh-Hans", "zh-Hant"}) {
    SCOPED_TRACE(tag);
    TestWorld env;
    env.fake_pactl(std::nullopt);
    wenu_window::AppState state = env.state(tag);
    json page = settings_of(env, &state);
    EXPECT_EQ(page["labels"]["settingsTab"], "Settings");
    EXPECT_EQ(page["labels"]["historyTab"], "History");
    EXPECT_EQ(row(page, "toggle:confirm_cancel")["title"],
              state.texts.text("Confirm before cancelling"));
    // The heading just above the system default row.
    const std::size_t mic_default = index_of(page, "action", "mic:default");
    // Guards the mic_default - 1 below against underflow. A miss returns the line count, which is
    // greater than zero.
    ASSERT_GT(mic_default, 0u);
    EXPECT_EQ(page["lines"][mic_default - 1]["title"], state.texts.text("Microphone"));
  }
}

}  // namespace
