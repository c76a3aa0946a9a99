/*
 * Reads the dictation history database for the history view: a listing of recent or matching
 * entries as JSON, and the copy of one entry's text to the clipboard. Each call opens its own
 * `wenu::History` on the path taken from the app state.
 */
#include "commands/history/history_commands.h"

#include "commands/history/history_item.h"
#include "commands/history/query_trim.h"

#include <brinn/input.h>
#include <wenu/history.h>

#include <vector>

namespace wenu_window {
namespace {

// The newest entries, or those matching `query`; any failure gives none.
std::vector<wenu::HistoryEntry> listed_entries(wenu::History& history, const std::string& query) {
  // The caller trims first, so a query of only spaces lists the newest entries too.
  if (query.empty()) {
    auto recent = history.recent(kHistoryLimit);
    return recent ? std::move(*recent) : std::vector<wenu::HistoryEntry>{};
  }
  auto reader = history.reader();
  // A failed open and an absent history both list nothing, unlike copy_history_command, which
  // rejects each with its own text.
  if (!reader || !*reader)
    return {};
  const std::vector<std::int64_t> ids = (*reader)->search(query, kHistoryLimit);
  return (*reader)->entries(ids);
}

}  // namespace

void history_command(wenu_shell::Invoke& call, const AppState& state, const std::string& query) {
  wenu::History history(history_path(state));
  std::vector<wenu::HistoryEntry> entries = listed_entries(history, trim_white_space(query));
  // Read once, so every item's age is measured against the same instant.
  const double now = wall_clock_now();
  std::vector<HistoryItem> items;
  items.reserve(entries.size());
  for (const wenu::HistoryEntry& entry : entries)
    items.push_back(history_item(entry, now));
  call.resolve(history_items_json(items));
}

void copy_history_command(wenu_shell::Invoke& call, const AppState& state, std::int64_t id) {
  wenu::History history(history_path(state));
  auto reader = history.reader();
  if (!reader) {
    call.reject(reader.error());
    return;
  }
  if (!*reader) {
    call.reject("no history");
    return;
  }
  // A one-element id list; an unknown id yields no entries, answered as "entry not found".
  const std::int64_t ids[] = {id};
  std::vector<wenu::HistoryEntry> found = (*reader)->entries(ids);
  if (found.empty()) {
    call.reject("entry not found");
    return;
  }
  auto copied = brinn::copy_text(found.front().text);
  if (!copied) {
    call.reject(copied.error());
    return;
  }
  call.resolve_null();
}

}  // namespace wenu_window
