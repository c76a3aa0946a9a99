/*
 * Builds the welcome view's model from four inputs: the saved settings, the engine's status reply,
 * the microphone list and the translated texts. It then turns that model into compact JSON for the
 * `welcome` command. build_welcome_page only reads its arguments, so a missing engine answer
 * simply gives the not-ready model and shortcut rows. welcome_command gathers fresh inputs on each
 * call, builds the page, serializes it and resolves the call with that text.
 */
#include "commands/welcome_page.h"

#include "commands/page_json.h"
#include "commands/presets.h"

#include <nlohmann/json.hpp>

using wenu_engine::engine_request;
using wenu_engine::EngineCommand;
using wenu_engine::Response;
using wenu_settings::load_settings;
using wenu_settings::Settings;

namespace wenu_window {
namespace {

// Only the first four entries of kShortcutPresets become buttons; the loop below indexes the table
// directly, so the table must hold at least this many.
constexpr std::size_t kWelcomeChoices = 4;  // right-super is not offered here

// Display name for the engine's hotkey_backend value; any other value, an empty one included,
// shows as "Ready" and is not passed through texts.
std::string backend_name(const std::string& backend) {
  if (backend == "linux-x11")
    return "X11";
  if (backend == "linux-evdev")
    return "Linux";
  if (backend == "linux-portal")
    return "Wayland Portal";
  return "Ready";
}

}  // namespace

WelcomePage build_welcome_page(const Settings& settings, const std::optional<Response>& status,
                               const std::vector<brinn::Microphone>& microphones,
                               const brinn::Words& texts) {
  WelcomePage page;
  page.title = texts.text("Hi, I'm Wenu");
  page.tagline = texts.text("Talk. It types.");
  page.subtitle = texts.text(
      "Hold a key, say what you want to write, let go: your words land where your cursor is.");

  // With no engine answer the model reads as "missing", which falls to the last branch: no status
  // gives "Downloading voice model… (0%)".
  std::string model = "missing";
  std::uint8_t percent = 0;
  if (status) {
    model = status->model.value_or("missing");
    percent = status->model_percent.value_or(0);
  }
  page.model_title = texts.text("Voice model");
  page.model_ready = model == "ready";
  page.model_percent = percent;
  if (model == "ready") {
    page.model_detail = texts.text("Ready, offline.");
  } else if (model == "failed") {
    page.model_detail = texts.text("The download stopped. Check your connection.");
  } else if (model == "loading") {
    page.model_detail = texts.text("Waking the voice model\xE2\x80\xA6");
  } else {
    page.model_detail =
        texts.text("Downloading voice model\xE2\x80\xA6") + " (" + std::to_string(percent) + "%)";
  }

  page.mic_title = texts.text("Microphone");
  page.mic_ready = !microphones.empty();
  if (microphones.empty()) {
    page.mic_detail = texts.text("Plug one in, or pick one in Settings");
  } else {
    // The first device is the default; a saved settings.mic replaces it only when a device of
    // exactly that name is listed, so a name no longer listed falls back to the first.
    page.mic_detail = microphones.front().description;
    if (settings.mic) {
      for (const brinn::Microphone& mic : microphones) {
        if (mic.name == *settings.mic) {
          page.mic_detail = mic.description;
          break;
        }
      }
    }
  }

  const std::string label = shortcut_label(settings.shortcut);
  page.shortcut_title = texts.text("Shortcut");
  page.shortcut_label = label;
  // Ready only when the engine answered and named a backend, which also guards the dereference
  // below; a label with backend "linux-x11" gives "<label> · X11".
  page.shortcut_ready = status && status->hotkey_backend.has_value();
  page.shortcut_detail =
      page.shortcut_ready ? label + " \xC2\xB7 " + backend_name(*status->hotkey_backend)
                          : "Enable Global Shortcuts in system settings, or join the input group";
  for (std::size_t i = 0; i < kWelcomeChoices; ++i) {
    const ShortcutPreset& preset = kShortcutPresets[i];
    page.shortcuts.push_back({std::string(preset.id), std::string(preset.label),
                              is_current_preset(preset, settings.shortcut)});
  }

  page.try_title = texts.text("Try it");
  // %@ is filled with the same shortcut label the shortcut row shows.
  page.try_placeholder =
      texts.text("Hold %@ to talk, or tap it to start and stop", {brinn::WordArg::Text(label)});
  page.all_set = texts.text("You're all set!");
  page.done_label = texts.text("Done");
  page.skip_label = texts.text("Later");
  return page;
}

// ordered_json keeps insertion order, so the output's keys follow the assignments below; each
// ShortcutChoice becomes an id, label, active object.
std::string welcome_page_json(const WelcomePage& page) {
  nlohmann::ordered_json out;
  out["title"] = page.title;
  out["tagline"] = page.tagline;
  out["subtitle"] = page.subtitle;
  out["modelTitle"] = page.model_title;
  out["modelDetail"] = page.model_detail;
  out["modelReady"] = page.model_ready;
  out["modelPercent"] = static_cast<unsigned>(page.model_percent);
  out["micTitle"] = page.mic_title;
  out["micDetail"] = page.mic_detail;
  out["micReady"] = page.mic_ready;
  out["shortcutTitle"] = page.shortcut_title;
  out["shortcutDetail"] = page.shortcut_detail;
  out["shortcutReady"] = page.shortcut_ready;
  out["shortcutLabel"] = page.shortcut_label;
  nlohmann::ordered_json& shortcuts = out["shortcuts"] = nlohmann::ordered_json::array();
  for (const ShortcutChoice& choice : page.shortcuts) {
    nlohmann::ordered_json item;
    item["id"] = choice.id;
    item["label"] = choice.label;
    item["active"] = choice.active;
    shortcuts.push_back(std::move(item));
  }
  out["tryTitle"] = page.try_title;
  out["tryPlaceholder"] = page.try_placeholder;
  out["allSet"] = page.all_set;
  out["doneLabel"] = page.done_label;
  out["skipLabel"] = page.skip_label;
  return compact_json(out);
}

// Reloads settings, asks the engine for status (bounded by kRequestMillis) and lists microphones
// on every call; an engine that is down only changes the page content and does not reject the
// call.
void welcome_command(wenu_shell::Invoke& call, const AppState& state) {
  Settings settings = load_settings(state.dirs.config);
  std::optional<Response> status = engine_request(state.dirs.runtime, EngineCommand::status);
  std::vector<brinn::Microphone> microphones = brinn::list_microphones();
  call.resolve(welcome_page_json(build_welcome_page(settings, status, microphones, state.texts)));
}

}  // namespace wenu_window
