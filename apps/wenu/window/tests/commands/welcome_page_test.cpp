// The welcome command: voice model, microphone and shortcut states from real engine
// replies, settings files and pactl output; the preset choices; its texts.

#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using json = nlohmann::ordered_json;
using wenu_settings::Settings;
using wenu_test::EngineReply;
using wenu_test::TestWorld;

// Joins the shortcut label and the backend name in shortcutDetail.
const std::string kDot = "\xC2\xB7";
// Model detail while the model is not ready; the tests append " (N%)".
const std::string kDownloading = "Downloading voice model\xE2\x80\xA6";
// The shortcutDetail expected whenever the reply gives no usable hotkey_backend.
const std::string kNoShortcut =
    "Enable Global Shortcuts in system settings, or join the input group";

// No state or args are passed, so the page uses the world's default language and settings.
json welcome_of(const TestWorld& env) {
  auto answer = env.call("welcome");
  EXPECT_TRUE(answer.handled);
  EXPECT_TRUE(answer.ok) << answer.payload;
  return json::parse(answer.payload);
}

// The dump round trip shows the payload is already compact. ordered_json keeps parse order, so the
// key walk sees the payload's own order, and all 20 keys must come in the order below.
TEST(WelcomePage, KeysInOrderAndFixedTexts) {
  TestWorld env;
  env.fake_pactl(std::nullopt);
  auto answer = env.call("welcome");
  json page = json::parse(answer.payload);
  EXPECT_EQ(page.dump(), answer.payload);
  std::vector<std::string> keys;
  for (auto it = page.begin(); it != page.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "title",         "tagline",        "subtitle",      "modelTitle",    "modelDetail",
                "modelReady",    "modelPercent",   "micTitle",      "micDetail",     "micReady",
                "shortcutTitle", "shortcutDetail", "shortcutReady", "shortcutLabel", "shortcuts",
                "tryTitle",      "tryPlaceholder", "allSet",        "doneLabel",     "skipLabel"}));
  EXPECT_EQ(page["title"], "Hi, I'm Wenu");
  EXPECT_EQ(page["tagline"], "Talk. It types.");
  EXPECT_EQ(page["subtitle"],
            "Hold a key, say what you want to write, let go: your words land where your cursor "
            "is.");
  EXPECT_EQ(page["modelTitle"], "Voice model");
  EXPECT_EQ(page["micTitle"], "Microphone");
  EXPECT_EQ(page["shortcutTitle"], "Shortcut");
  EXPECT_EQ(page["tryTitle"], "Try it");
  EXPECT_EQ(page["allSet"], "You're all set!");
  EXPECT_EQ(page["doneLabel"], "Done");
  EXPECT_EQ(page["skipLabel"], "Later");
  // Four choices with right-alt active, because no settings file holds any other shortcut.
  EXPECT_EQ(page["shortcuts"].dump(),
            "[{\"id\":\"right-alt\",\"label\":\"Right Alt\",\"active\":true},"
            "{\"id\":\"left-alt\",\"label\":\"Left Alt\",\"active\":false},"
            "{\"id\":\"right-ctrl\",\"label\":\"Right Ctrl\",\"active\":false},"
            "{\"id\":\"left-ctrl\",\"label\":\"Left Ctrl\",\"active\":false}]");
  // No engine and no microphones.
  EXPECT_EQ(page["modelReady"], false);
  EXPECT_EQ(page["modelPercent"], 0);
  EXPECT_EQ(page["modelDetail"], kDownloading + " (0%)");
  EXPECT_EQ(page["micReady"], false);
  EXPECT_EQ(page["micDetail"], "Plug one in, or pick one in Settings");
  EXPECT_EQ(page["shortcutReady"], false);
  EXPECT_EQ(page["shortcutDetail"], kNoShortcut);
  EXPECT_FALSE(std::filesystem::exists(env.settings_path()));
}

struct ReplyCase {
  std::string reply;
  bool model_ready;
  int percent;
  std::string model_detail;
  bool shortcut_ready;
  std::string shortcut_detail;
};

TEST(WelcomePage, ModelAndShortcutStatesFollowTheReply) {
  // Unlike the settings status row, ok is ignored here. Only the exact text "ready" counts as
  // ready; "Ready" still shows the download with its percent. A failed or loading model gets its
  // own text, and percents up to 255 pass through. linux-portal, linux-x11 and linux-evdev get
  // named backends, while "" or any other string reads as "Ready". A null backend, or a
  // model_percent of -1, is not ready; the -1 reply is dropped whole, so the ready model counts as
  // not ready too.
  const std::vector<ReplyCase> cases = {
      {"{\"ok\":false,\"model\":\"ready\",\"hotkey_backend\":\"linux-portal\"}", true, 0,
       "Ready, offline.", true, "Right Alt " + kDot + " Wayland Portal"},
      {"{\"ok\":true,\"model\":\"downloading\",\"model_percent\":42}", false, 42,
       kDownloading + " (42%)", false, kNoShortcut},
      {"{\"ok\":true,\"model\":\"downloading\",\"model_percent\":255}", false, 255,
       kDownloading + " (255%)", false, kNoShortcut},
      {"{\"ok\":true,\"model\":\"Ready\",\"model_percent\":7}", false, 7, kDownloading + " (7%)",
       false, kNoShortcut},
      {"{\"ok\":true,\"model_percent\":3}", false, 3, kDownloading + " (3%)", false, kNoShortcut},
      {"{\"ok\":true,\"model\":\"ready\",\"model_percent\":50}", true, 50, "Ready, offline.", false,
       kNoShortcut},
      {"{\"ok\":true,\"model\":\"failed\",\"model_percent\":12}", false, 12,
       "The download stopped. Check your connection.", false, kNoShortcut},
      {"{\"ok\":true,\"model\":\"loading\"}", false, 0, "Waking the voice model\xE2\x80\xA6", false,
       kNoShortcut},
      {"{\"ok\":true,\"model\":\"ready\",\"hotkey_backend\":\"linux-x11\"}", true, 0,
       "Ready, offline.", true, "Right Alt " + kDot + " X11"},
      {"{\"ok\":true,\"model\":\"ready\",\"hotkey_backend\":\"linux-evdev\"}", true, 0,
       "Ready, offline.", true, "Right Alt " + kDot + " Linux"},
      {"{\"ok\":true,\"hotkey_backend\":\"\"}", false, 0, kDownloading + " (0%)", true,
       "Right Alt " + kDot + " Ready"},
      {"{\"ok\":true,\"hotkey_backend\":\"linux-wayland\"}", false, 0, kDownloading + " (0%)", true,
       "Right Alt " + kDot + " Ready"},
      {"{\"ok\":true,\"hotkey_backend\":null}", false, 0, kDownloading + " (0%)", false,
       kNoShortcut},
      {"{\"ok\":true,\"model\":\"ready\",\"model_percent\":-1}", false, 0, kDownloading + " (0%)",
       false, kNoShortcut},
  };
  // Each reply runs in a fresh world, so no earlier engine or file carries over.
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.reply);
    TestWorld env;
    env.fake_pactl(std::nullopt);
    env.start_engine().set_reply_for("status", EngineReply::line(c.reply));
    json page = welcome_of(env);
    EXPECT_EQ(page["modelReady"], c.model_ready);
    EXPECT_EQ(page["modelPercent"], c.percent);
    EXPECT_EQ(page["modelDetail"], c.model_detail);
    EXPECT_EQ(page["shortcutReady"], c.shortcut_ready);
    EXPECT_EQ(page["shortcutDetail"], c.shortcut_detail);
  }
}

// sources nullopt means pactl fails. mic nullopt means no microphone is stored.
struct MicCase {
  std::optional<std::string> sources;
  std::string default_source;
  std::optional<std::string> mic;
  bool ready;
  std::string detail;
};

TEST(WelcomePage, MicrophoneCheck) {
  const std::string two =
      "5\talsa_input.usb-Blue_Yeti\tPipeWire\ts16le 2ch 48000Hz\tSUSPENDED\n"
      "6\talsa_input.pci-0000.analog-stereo\tPipeWire\ts32le 2ch 48000Hz\tRUNNING\n";
  // When pactl fails or lists nothing, a stored mic does not help. With sources listed, a named
  // default wins, and so does a stored mic that is listed. A stored mic that is gone or empty
  // falls back to the first listed source.
  const std::vector<MicCase> cases = {
      {std::nullopt, "", std::nullopt, false, "Plug one in, or pick one in Settings"},
      {std::nullopt, "", "alsa_input.usb-Blue_Yeti", false, "Plug one in, or pick one in Settings"},
      {"", "", std::nullopt, false, "Plug one in, or pick one in Settings"},
      {two, "", std::nullopt, true, "usb Blue Yeti"},
      {two, "alsa_input.pci-0000.analog-stereo", std::nullopt, true, "analog stereo"},
      {two, "", "alsa_input.pci-0000.analog-stereo", true, "analog stereo"},
      {two, "", "alsa_input.gone", true, "usb Blue Yeti"},
      {two, "", "", true, "usb Blue Yeti"},
  };
  for (const MicCase& c : cases) {
    SCOPED_TRACE(c.sources.value_or("(pactl fails)") + " / " + c.mic.value_or("(none)"));
    TestWorld env;
    env.fake_pactl(c.sources, c.default_source);
    Settings s = Settings::defaults();
    // s.mic is set even when it is nullopt, so every case saves a settings file.
    s.mic = c.mic;
    env.save(s);
    json page = welcome_of(env);
    EXPECT_EQ(page["micReady"], c.ready);
    EXPECT_EQ(page["micDetail"], c.detail);
  }
}

struct ShortcutCase {
  wenu_settings::ShortcutConfig shortcut;
  std::string label;
  std::string active;  // id of the active choice, or empty
};

TEST(WelcomePage, ShortcutLabelAndChoices) {
  // The kind must be exactly "modifier"; "Modifier", or an unmapped code such as 60, shows "Key
  // N". Super and Fn have labels but no choice, so none is active.
  const std::vector<ShortcutCase> cases = {
      {{"modifier", 61, 0}, "Right Alt", "right-alt"},
      {{"modifier", 58, 8}, "Left Alt", "left-alt"},
      {{"modifier", 62, 0}, "Right Ctrl", "right-ctrl"},
      {{"modifier", 59, 0}, "Left Ctrl", "left-ctrl"},
      {{"modifier", 54, 0}, "Right Super", ""},
      {{"modifier", 55, 0}, "Left Super", ""},
      {{"fn", 61, 0}, "Fn", ""},
      {{"Modifier", 61, 0}, "Key 61", ""},
      {{"modifier", 60, 0}, "Key 60", ""},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.label);
    TestWorld env;
    env.fake_pactl(std::nullopt);
    // A linux-x11 backend makes the shortcut ready, so shortcutDetail becomes the label plus "
    // X11", as checked below.
    env.start_engine().set_reply_for(
        "status", EngineReply::line("{\"ok\":true,\"hotkey_backend\":\"linux-x11\"}"));
    Settings s = Settings::defaults();
    s.shortcut = c.shortcut;
    env.save(s);
    json page = welcome_of(env);
    EXPECT_EQ(page["shortcutLabel"], c.label);
    EXPECT_EQ(page["shortcutDetail"], c.label + " " + kDot + " X11");
    EXPECT_EQ(page["tryPlaceholder"], "Hold " + c.label + " to talk, or tap it to start and stop");
    // There are always exactly four choices, whatever the stored shortcut.
    ASSERT_EQ(page["shortcuts"].size(), 4u);
    for (const json& choice : page["shortcuts"]) {
      // Each choice is active only when its id equals c.active; an empty c.active means no choice
      // is active.
      EXPECT_EQ(choice["active"], choice["id"] == c.active) << choice.dump();
    }
  }
}

TEST(WelcomePage, GermanThroughWenuInvoke) {
  TestWorld env;
  env.fake_pactl(std::nullopt);
  Settings s = Settings::defaults();
  s.shortcut = {"modifier", 62, 0};
  env.save(s);
  // Both a bare language tag and a full locale name in LANGUAGE select the German texts. The
  // subtitle, the two buttons, the download prefix and the no-shortcut hint stay English.
  for (const char* language : {"de", "de_DE.UTF-8"}) {
    SCOPED_TRACE(language);
    // Runs wenu-invoke with the extra environment entry, so the language comes from the
    // environment, not a passed state.
    auto run = env.invoke({"welcome"}, {std::string("LANGUAGE=") + language});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    json page = json::parse(run.out);
    EXPECT_EQ(page["title"], "Hallo, ich bin Wenu");
    EXPECT_EQ(page["tryPlaceholder"],
              "Halte Right Ctrl zum Sprechen, oder tipp einmal zum Starten und Stoppen");
    EXPECT_EQ(page["modelDetail"], kDownloading + " (0%)");
    EXPECT_EQ(page["micDetail"],
              "Schlie\xC3\x9F eins an oder w\xC3\xA4hl eins in den Einstellungen");
    EXPECT_EQ(page["shortcutDetail"], kNoShortcut);
    EXPECT_EQ(page["subtitle"],
              "Hold a key, say what you want to write, let go: your words land where your cursor "
              "is.");
    EXPECT_EQ(page["doneLabel"], "Done");
    EXPECT_EQ(page["skipLabel"], "Later");
  }
  // The same settings under LANGUAGE=en put the stored Right Ctrl into the English placeholder.
  auto english = env.invoke({"welcome"}, {"LANGUAGE=en"});
  ASSERT_EQ(english.exit_code, 0);
  EXPECT_EQ(json::parse(english.out)["tryPlaceholder"],
            "Hold Right Ctrl to talk, or tap it to start and stop");
}

}  // namespace
