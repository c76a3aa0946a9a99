// The settings command: the menu's lines for real settings files, engine replies and
// microphone lists, its labels, and its exact JSON form.

#include "command_env.h"

#include <gtest/gtest.h>
#include <wenu_version.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>

namespace {

using json = nlohmann::ordered_json;
using wenu_test::CommandEnv;
using wenu_test::EngineReply;
using wenu_window::Settings;

const std::string kDot = "\xC2\xB7";

json settings_of(const CommandEnv& env, const wenu_window::AppState* state = nullptr) {
  wenu_window::AppState english = env.state();
  auto answer = env.call("settings", "{}", state ? state : &english);
  EXPECT_TRUE(answer.handled);
  EXPECT_TRUE(answer.ok) << answer.payload;
  return json::parse(answer.payload);
}

// Line numbers (from 1) of the checked rows.
std::set<int> checked_lines(const json& page) {
  std::set<int> out;
  const json& lines = page["lines"];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]["kind"] == "row" && lines[i]["checked"] == true)
      out.insert(int(i) + 1);
  }
  return out;
}

const json& line(const json& page, int number) {
  return page["lines"][std::size_t(number - 1)];
}

TEST(SettingsPage, DefaultsWithoutEngineOrMicrophones) {
  CommandEnv env;
  env.fake_pactl(std::nullopt);  // pactl fails: no microphones
  json page = settings_of(env);
  const json& lines = page["lines"];
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(line(page, 1)["title"], "Wenu is not running");
  EXPECT_EQ(line(page, 3)["detail"], "Right Alt");
  EXPECT_EQ(checked_lines(page), (std::set<int>{4, 10, 14, 16, 17, 21, 27}));
  EXPECT_TRUE(line(page, 29)["detail"].is_null());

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
  for (int i = 0; i < 31; ++i) {
    SCOPED_TRACE(i + 1);
    const json& l = lines[std::size_t(i)];
    if (actions[std::size_t(i)] == "-") {
      EXPECT_EQ(l.dump(), "{\"kind\":\"separator\"}");
      continue;
    }
    EXPECT_EQ(l["title"], titles[std::size_t(i)]);
    if (actions[std::size_t(i)].empty()) {
      EXPECT_TRUE(l["action"].is_null());
      EXPECT_EQ(l["enabled"], false);
      EXPECT_EQ(l["checked"], false);
    } else {
      EXPECT_EQ(l["action"], actions[std::size_t(i)]);
      EXPECT_EQ(l["enabled"], true);
    }
    if (i + 1 != 3 && i + 1 != 14) {
      EXPECT_TRUE(l["detail"].is_null());
    }
  }
  EXPECT_EQ(line(page, 14)["detail"], "Esc x2");
}

TEST(SettingsPage, WritesCompactJsonWithItsKeysInOrder) {
  CommandEnv env;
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

TEST(SettingsPage, ReadsButNeverWritesAndAsksOnlyForTheStatus) {
  CommandEnv env;
  auto& engine = env.start_engine();
  settings_of(env);
  EXPECT_FALSE(std::filesystem::exists(env.settings_path()));
  EXPECT_EQ(engine.commands(), std::vector<std::string>{"status"});
}

struct StatusCase {
  std::string reply;
  std::string title;
  std::optional<std::string> update;
};

TEST(SettingsPage, StatusRowAndUpdateDetailFollowTheReply) {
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
    CommandEnv env;
    env.fake_pactl(std::nullopt);
    env.start_engine().set_reply_for("status", EngineReply::line(c.reply));
    json page = settings_of(env);
    EXPECT_EQ(line(page, 1)["title"], c.title);
    if (c.update) {
      EXPECT_EQ(line(page, 29)["detail"], *c.update);
    } else {
      EXPECT_TRUE(line(page, 29)["detail"].is_null());
    }
  }
}

struct StoredCase {
  std::string name;
  std::function<void(Settings&)> change;
  std::string shortcut_detail;
  std::set<int> checked;
};

TEST(SettingsPage, CheckedRowsFollowTheStoredSettings) {
  const std::string sources =
      "1\talsa_input.usb-Blue_Yeti\tPipeWire\ts16le 2ch 48000Hz\tSUSPENDED\n"
      "2\tbluez_input.00:11:22\tPipeWire\ts16le 1ch 16000Hz\tRUNNING\n";
  const std::vector<StoredCase> cases = {
      {"left super",
       [](Settings& s) {
         s.shortcut = {"modifier", 55, 0};
       },
       "Left Super",
       {10, 14, 16, 17, 21, 27}},
      {"right super",
       [](Settings& s) {
         s.shortcut = {"modifier", 54, 0};
       },
       "Right Super",
       {8, 10, 14, 16, 17, 21, 27}},
      {"fn",
       [](Settings& s) {
         s.shortcut = {"fn", 61, 0};
       },
       "Fn",
       {10, 14, 16, 17, 21, 27}},
      {"left alt with modifiers",
       [](Settings& s) {
         s.shortcut = {"modifier", 58, 8};
       },
       "Left Alt",
       {5, 10, 14, 16, 17, 21, 27}},
      {"mode Hold",
       [](Settings& s) { s.shortcut_mode = "Hold"; },
       "Right Alt",
       {4, 14, 16, 17, 21, 27}},
      {"mode none",
       [](Settings& s) { s.shortcut_mode.reset(); },
       "Right Alt",
       {4, 10, 14, 16, 17, 21, 27}},
      {"mode tap",
       [](Settings& s) { s.shortcut_mode = "tap"; },
       "Right Alt",
       {4, 12, 14, 16, 17, 21, 27}},
      {"toggles flipped",
       [](Settings& s) {
         s.confirm_cancel = false;
         s.submits = true;
         s.paragraphs = false;
         s.keeps_history = false;
         s.muted = true;
       },
       "Right Alt",
       {4, 10, 15, 18, 21, 27}},
      {"pill left", [](Settings& s) { s.pill = "left"; }, "Right Alt", {4, 10, 14, 16, 17, 27}},
      {"pill top-right",
       [](Settings& s) { s.pill = "top-right"; },
       "Right Alt",
       {4, 10, 14, 16, 17, 23, 27}},
      {"mic not listed",
       [](Settings& s) { s.mic = "alsa_input.gone"; },
       "Right Alt",
       {4, 10, 14, 16, 17, 21}},
      {"mic listed",
       [](Settings& s) { s.mic = "bluez_input.00:11:22"; },
       "Right Alt",
       {4, 10, 14, 16, 17, 21, 29}},
      {"mic empty name", [](Settings& s) { s.mic = ""; }, "Right Alt", {4, 10, 14, 16, 17, 21}},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandEnv env;
    env.fake_pactl(sources);
    Settings s = Settings::defaults();
    c.change(s);
    env.save(s);
    json page = settings_of(env);
    ASSERT_EQ(page["lines"].size(), 33u);
    EXPECT_EQ(line(page, 3)["detail"], c.shortcut_detail);
    EXPECT_EQ(checked_lines(page), c.checked);
  }
}

TEST(SettingsPage, OneRowPerMicrophoneDefaultFirst) {
  CommandEnv env;
  env.fake_pactl(
      "1\talsa_input.pci-0000_00_1f.3.analog-stereo\tPipeWire\ts32le 2ch 48000Hz\tSUSPENDED\n"
      "2\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tPipeWire\ts32le\tIDLE\n"
      "3\tbluez_input.AA:BB\tPipeWire\ts16le 1ch 16000Hz\tRUNNING\n",
      "bluez_input.AA:BB\n");
  json page = settings_of(env);
  ASSERT_EQ(page["lines"].size(), 33u);
  EXPECT_EQ(line(page, 28).dump(),
            "{\"kind\":\"row\",\"title\":\"AA:BB\",\"detail\":null,\"enabled\":true,"
            "\"checked\":false,\"action\":\"mic:bluez_input.AA:BB\"}");
  EXPECT_EQ(line(page, 29)["title"], "analog stereo");
  EXPECT_EQ(line(page, 29)["action"], "mic:alsa_input.pci-0000_00_1f.3.analog-stereo");
  EXPECT_EQ(line(page, 30).dump(), "{\"kind\":\"separator\"}");
  EXPECT_EQ(line(page, 31)["action"], "check-updates");
  EXPECT_EQ(line(page, 33)["action"], "author");
}

TEST(SettingsPage, TranslatedTitlesAndLabels) {
  CommandEnv env;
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
  EXPECT_EQ(line(page, 14)["title"], "Ctrl+ Abbruch Ctrl+Ctrl+");
  EXPECT_EQ(line(page, 14)["detail"], "Esc x2");
  EXPECT_EQ(line(page, 1)["title"], "Wenu l\xC3\xA4uft nicht");
  const json& labels = page["labels"];
  EXPECT_EQ(labels["settingsTab"], "R\xC3\xA9glages");
  EXPECT_EQ(labels["historyTab"], "Verlauf ");
  EXPECT_EQ(labels["searchPlaceholder"], "Suche\xE2\x80\xA6");  // only the tabs lose it
  EXPECT_EQ(labels["emptyHistory"], "\xE2\x80\xA6");
  EXPECT_EQ(labels["copied"], "\"KOPIERT\"\t");

  auto answer = env.call("settings", "{}", &state);
  EXPECT_NE(answer.payload.find("\"copied\":\"\\\"KOPIERT\\\"\\t\""), std::string::npos);
  EXPECT_NE(answer.payload.find("R\xC3\xA9glages"), std::string::npos);  // raw UTF-8
}

TEST(SettingsPage, OtherEllipsesAndAnAllEllipsisTabStay) {
  CommandEnv env;
  env.fake_pactl(std::nullopt);
  brinn::Words texts;
  texts.table = {{"Settings", "A\xE2\x8B\xAF"}, {"History", "\xE2\x80\xA6\xE2\x80\xA6"}};
  wenu_window::AppState state = env.state_with(texts);
  json page = settings_of(env, &state);
  EXPECT_EQ(page["labels"]["settingsTab"], "A\xE2\x8B\xAF");
  EXPECT_EQ(page["labels"]["historyTab"], "");
}

TEST(SettingsPage, ShippedTablesKeepTheTabNamesInEnglish) {
  for (const char* tag : {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "zh-Hans", "zh-Hant"}) {
    SCOPED_TRACE(tag);
    CommandEnv env;
    env.fake_pactl(std::nullopt);
    wenu_window::AppState state = env.state(tag);
    json page = settings_of(env, &state);
    EXPECT_EQ(page["labels"]["settingsTab"], "Settings");
    EXPECT_EQ(page["labels"]["historyTab"], "History");
    EXPECT_EQ(line(page, 14)["title"], state.texts.text("Confirm before cancelling"));
    EXPECT_EQ(line(page, 26)["title"], state.texts.text("Microphone"));
  }
}

}  // namespace
