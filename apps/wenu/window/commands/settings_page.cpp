/*
 * Builds the settings menu the page draws and answers the `settings` command with it.
 * `settings_page` gathers three inputs: the saved settings, the engine's status reply and the
 * microphone list. `build_settings_page` turns them into an ordered list of rows and separators
 * plus the view labels, and `settings_page_json` writes that model. Each action id a row carries
 * is one that `apply_action` or `act_command` handles. A row is enabled exactly when it has an
 * action, so headings are never clickable.
 */
#include "commands/settings_page.h"

#include "commands/app_state.h"
#include "commands/page_json.h"
#include "commands/presets.h"

#include <wenu_version.h>
#include <nlohmann/json.hpp>

using wenu_engine::engine_request;
using wenu_engine::EngineCommand;
using wenu_engine::Response;
using wenu_settings::load_settings;
using wenu_settings::Settings;

namespace wenu_window {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026
constexpr std::string_view kCommandSign = "\xE2\x8C\x98";  // U+2318

std::string without_trailing_ellipses(std::string text) {
  // Strips any number of trailing ellipses, so "Settings" followed by two of them returns
  // "Settings"; text without one comes back unchanged.
  while (text.size() >= kEllipsis.size() && std::string_view(text).ends_with(kEllipsis)) {
    text.resize(text.size() - kEllipsis.size());
  }
  return text;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string status_title(const std::optional<Response>& status, const brinn::Words& texts) {
  // No reply, or a reply not marked ok, is shown as not running; otherwise a missing phase and
  // model read as "idle" and "ready".
  if (!status || !status->ok)
    return texts.text("Wenu is not running");
  return "Wenu \xC2\xB7 " + status->phase.value_or("idle") + " (" +
         status->model.value_or("ready") + ")";
}

nlohmann::ordered_json line_json(const Line& line) {
  nlohmann::ordered_json out;
  // A separator carries only its kind; a row always writes all six keys, with null for a missing
  // detail or action.
  if (std::holds_alternative<Separator>(line)) {
    out["kind"] = "separator";
    return out;
  }
  const Row& row = std::get<Row>(line);
  out["kind"] = "row";
  out["title"] = row.title;
  out["detail"] = row.detail ? nlohmann::ordered_json(*row.detail) : nullptr;
  out["enabled"] = row.enabled;
  out["checked"] = row.checked;
  out["action"] = row.action ? nlohmann::ordered_json(*row.action) : nullptr;
  return out;
}

}  // namespace

Line make_choice_line(std::string_view title, std::optional<std::string> detail, bool checked,
                      std::optional<std::string_view> action) {
  Row row;
  row.title = std::string(title);
  row.detail = std::move(detail);
  // Enabled follows the action alone, which is how headings, built with no action, come out
  // disabled.
  row.enabled = action.has_value();
  row.checked = checked;
  if (action)
    row.action = std::string(*action);
  return row;
}

SettingsPage build_settings_page(const Settings& settings, const std::optional<Response>& status,
                                 const std::vector<brinn::Microphone>& microphones,
                                 const brinn::Words& texts) {
  SettingsPage page;
  std::vector<Line>& lines = page.lines;
  // The helpers append to `page.lines` by reference, so the order of the calls below is the order
  // of the menu.
  auto heading = [&](std::string title, std::optional<std::string> detail = std::nullopt) {
    lines.push_back(make_choice_line(title, std::move(detail), false, std::nullopt));
  };
  auto choice = [&](std::string title, bool checked, std::string action,
                    std::optional<std::string> detail = std::nullopt) {
    lines.push_back(make_choice_line(title, std::move(detail), checked, action));
  };
  auto separator = [&] { lines.emplace_back(std::in_place_type<Separator>); };

  heading(status_title(status, texts));
  separator();

  heading(texts.text("Shortcut"), shortcut_label(settings.shortcut));
  // One row per preset, checked when the stored shortcut is that preset; the heading's detail
  // names the stored shortcut even when it matches none of them.
  for (const ShortcutPreset& preset : kShortcutPresets) {
    choice(std::string(preset.label), is_current_preset(preset, settings.shortcut),
           "shortcut:" + std::string(preset.id));
  }
  separator();

  // An unset mode is shown as "both".
  const std::string mode = settings.shortcut_mode.value_or("both");
  choice(texts.text("Hold or tap"), mode == "both", "mode:both");
  choice(texts.text("Hold to talk"), mode == "hold", "mode:hold");
  choice(texts.text("Tap to start and stop"), mode == "tap", "mode:tap");
  separator();

  // The confirm title from the string table has its command sign replaced by "Ctrl+"; "Esc x2" is
  // its detail.
  choice(replace_all(texts.text("Confirm before cancelling"), kCommandSign, "Ctrl+"),
         settings.confirm_cancel, "toggle:confirm_cancel", "Esc x2");
  choice(texts.text("Press Return after typing"), settings.submits, "toggle:submits");
  choice(texts.text("Paragraphs"), settings.paragraphs, "toggle:paragraphs");
  choice(texts.text("Keep history"), settings.keeps_history, "toggle:keeps_history");
  choice(texts.text("Mute sounds"), settings.muted, "toggle:muted");
  separator();

  heading(texts.text("Indicator"));
  // These four titles are not looked up in the string table; their action ids match kPillOptions
  // in actions.cpp.
  choice("Bottom center", settings.pill == "bottom", "pill:bottom");
  choice("Top center", settings.pill == "top", "pill:top");
  choice("Top right", settings.pill == "top-right", "pill:top-right");
  choice("Hidden", settings.pill == "hidden", "pill:hidden");
  separator();

  heading(texts.text("Microphone"));
  // No stored microphone means the system default; a microphone row is checked when its name
  // equals the stored one.
  choice(texts.text("System default"), !settings.mic.has_value(), "mic:default");
  for (const brinn::Microphone& mic : microphones) {
    choice(mic.description, settings.mic && *settings.mic == mic.name, "mic:" + mic.name);
  }
  separator();

  std::optional<std::string> update;
  // Without an engine reply the update row has no detail.
  if (status)
    update = status->update_available;
  choice(texts.text("Check for Updates"), false, "check-updates", std::move(update));
  choice("Wenu " + std::string(wenu::kVersion), false, "about");
  choice("Made by Idrovan", false, "author");

  // The tab labels reuse menu strings and drop their trailing ellipses.
  page.labels.settings_tab = without_trailing_ellipses(texts.text("Settings"));
  page.labels.history_tab = without_trailing_ellipses(texts.text("History"));
  page.labels.search_placeholder = texts.text("Search");
  page.labels.empty_history = texts.text("No dictations yet");
  page.labels.copied = texts.text("COPIED");
  return page;
}

std::string settings_page_json(const SettingsPage& page) {
  nlohmann::ordered_json out;
  // ordered_json keeps insertion order, so labels always come before lines in the output.
  nlohmann::ordered_json& labels = out["labels"];
  labels["settingsTab"] = page.labels.settings_tab;
  labels["historyTab"] = page.labels.history_tab;
  labels["searchPlaceholder"] = page.labels.search_placeholder;
  labels["emptyHistory"] = page.labels.empty_history;
  labels["copied"] = page.labels.copied;
  nlohmann::ordered_json& lines = out["lines"] = nlohmann::ordered_json::array();
  for (const Line& line : page.lines)
    lines.push_back(line_json(line));
  return compact_json(out);
}

void settings_page(wenu_shell::Invoke& call) {
  // Dispatch fetches no state for this command, so a missing state is rejected here.
  auto state = call.state<AppState>(kAppStateName);
  if (!state) {
    call.reject(state.error());
    return;
  }
  const AppState& app = **state;
  Settings settings = load_settings(app.dirs.config);
  // An empty status still produces a page, titled as not running.
  std::optional<Response> status = engine_request(app.dirs.runtime, EngineCommand::status);
  std::vector<brinn::Microphone> microphones = brinn::list_microphones();
  call.resolve(settings_page_json(build_settings_page(settings, status, microphones, app.texts)));
}

}  // namespace wenu_window
