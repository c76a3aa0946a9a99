/*
 * Turns one page action id into a settings change and carries it through to disk and the running
 * engine. `apply_action` edits a loaded `Settings` in memory only. `act_command` wraps it as load,
 * apply, save, an optional history erase, then an engine reload; check-updates, about and author
 * are handled before any settings are read. `finish_welcome_command` follows the same load, save,
 * reload order for the welcome flag and then closes the window. A failed save or erase is answered
 * with a text looked up in the user's language.
 */
#include "commands/actions.h"

#include "commands/open_url.h"
#include "commands/presets.h"
#include "engine/engine_link.h"

#include <wenu/history.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>

using wenu_engine::engine_request;
using wenu_engine::EngineCommand;
using wenu_settings::load_settings;
using wenu_settings::save_settings;
using wenu_settings::Settings;

// The two web addresses are build settings (WENU_ABOUT_URL, WENU_AUTHOR_URL).
#if !defined(WENU_ABOUT_URL) || !defined(WENU_AUTHOR_URL)
#error "WENU_ABOUT_URL and WENU_AUTHOR_URL must be defined by the build"
#endif

namespace wenu_window {
namespace {

// The only values `pill:` accepts; any other value fails before the setting is touched.
constexpr std::array<std::string_view, 4> kPillOptions = {"top", "top-right", "bottom", "hidden"};

// Like `starts_with`, but also hands back what follows the prefix: "mic:usb" with "mic:" gives
// true and rest "usb"; on false `rest` is left as it was.
bool starts_with(std::string_view text, std::string_view prefix, std::string_view& rest) {
  if (!text.starts_with(prefix))
    return false;
  rest = text.substr(prefix.size());
  return true;
}

brinn::Result<void> erase_history(const AppState& state) {
  wenu::History history(history_path(state));
  return history.erase_all();
}

// What did not happen and why, in the user's language: "Not saved: %@" filled with
// the error text.
std::string failure_text(const AppState& state, std::string_view what, std::string why) {
  return state.texts.text(what, {brinn::WordArg::Text(std::move(why))});
}

}  // namespace

brinn::Result<void> apply_action(Settings& settings, std::string_view action) {
  // The three mode ids share the five-character prefix "mode:", so substr(5) stores "tap", "both"
  // or "hold".
  if (action == "mode:tap" || action == "mode:both" || action == "mode:hold") {
    settings.shortcut_mode = std::string(action.substr(5));
  } else if (action == "mic:default") {
    settings.mic.reset();
  } else if (action == "toggle:muted") {
    settings.muted = !settings.muted;
  } else if (action == "toggle:submits") {
    settings.submits = !settings.submits;
  } else if (action == "toggle:paragraphs") {
    settings.paragraphs = !settings.paragraphs;
  } else if (action == "toggle:keeps_history") {
    settings.keeps_history = !settings.keeps_history;
  } else if (action == "toggle:confirm_cancel") {
    settings.confirm_cancel = !settings.confirm_cancel;
  } else if (std::string_view rest; starts_with(action, "mic:", rest)) {
    settings.mic = std::string(rest);
  } else if (starts_with(action, "pill:", rest)) {
    bool known = false;
    for (std::string_view option : kPillOptions)
      known = known || option == rest;
    if (!known)
      return brinn::fail("unknown pill option: " + std::string(rest));
    settings.pill = std::string(rest);
  } else if (starts_with(action, "shortcut:", rest)) {
    const ShortcutPreset* preset = find_preset(rest);
    if (!preset)
      return brinn::fail("unknown shortcut: " + std::string(rest));
    // An unknown preset id fails above and leaves the stored shortcut unchanged.
    settings.shortcut = preset_shortcut(*preset);
  } else {
    return brinn::fail("unknown action: " + std::string(action));
  }
  return {};
}

void act_command(wenu_shell::Invoke& call, const AppState& state, std::string_view action) {
  if (action == "check-updates") {
    (void)engine_request(state.dirs.runtime, EngineCommand::check_update);
    call.resolve_null();
    return;
  }
  if (action == "author" || action == "about") {
    open_url(action == "about" ? WENU_ABOUT_URL : WENU_AUTHOR_URL);
    call.resolve_null();
    return;
  }
  // Settings are re-read from disk on each call, so the action applies to what was last saved
  // rather than to what the page last showed.
  Settings settings = load_settings(state.dirs.config);
  if (auto applied = apply_action(settings, action); !applied) {
    call.reject(applied.error());
    return;
  }
  if (auto saved = save_settings(settings, state.dirs.config); !saved) {
    call.reject(failure_text(state, "Not saved: %@", saved.error()));
    return;
  }
  // A default result is success, as `return {}` in apply_action shows, so only the erase below can
  // make this reject.
  brinn::Result<void> erased;
  // Erases only when this action has just turned keeping off; turning it back on, or any other
  // action, leaves the file alone.
  if (action == "toggle:keeps_history" && !settings.keeps_history)
    erased = erase_history(state);
  // The engine reloads even when the erase failed, so that it stops recording.
  (void)engine_request(state.dirs.runtime, EngineCommand::reload);
  if (!erased) {
    call.reject(failure_text(state, "History not erased: %@", erased.error()));
    return;
  }
  call.resolve_null();
}

void finish_welcome_command(wenu_shell::Invoke& call, const AppState& state,
                            const wenu_shell::Window& window) {
  Settings settings = load_settings(state.dirs.config);
  settings.welcomed = true;
  if (auto saved = save_settings(settings, state.dirs.config); !saved) {
    call.reject(failure_text(state, "Not saved: %@", saved.error()));
    return;
  }
  (void)engine_request(state.dirs.runtime, EngineCommand::reload);
  // Answered before the close is posted, so the page gets its reply while the window still exists;
  // an empty window handle skips the close.
  call.resolve_null();
  if (window)
    (void)window->post_close();
}

}  // namespace wenu_window
