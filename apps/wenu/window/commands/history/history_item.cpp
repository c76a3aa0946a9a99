/*
 * Turns stored history entries into the page's list items. Each entry's timestamp becomes an age
 * in whole seconds against a single clock reading, then a short age text, and the items are
 * written as compact JSON.
 */
#include "commands/history/history_item.h"

#include "commands/page_json.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace wenu_window {

// Each unit is floored: 59 gives "now", 150 gives "2m", 3599 gives "59m", 7200 gives "2h", 90000
// gives "1d".
std::string age_text(std::uint64_t seconds) {
  if (seconds < 60)
    return "now";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + "m";
  if (seconds < 86400)
    return std::to_string(seconds / 3600) + "h";
  return std::to_string(seconds / 86400) + "d";
}

std::uint64_t age_seconds(double now, double at) {
  double age = now - at;
  // NaN is tested explicitly since it fails every comparison; an entry dated in the future counts
  // as age 0, shown as "now".
  if (std::isnan(age) || age <= 0)
    return 0;
  // 2^64 is exact as a double; every double below it converts without overflow.
  constexpr double kLimit = 18446744073709551616.0;
  // Converting a double at or above 2^64 to uint64_t is undefined, so such ages are clamped before
  // the cast.
  if (age >= kLimit)
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(age);
}

double wall_clock_now() {
  timespec ts{};
  // A failed read gives 0, which makes every age negative and so "now".
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0)
    return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

HistoryItem history_item(const wenu::HistoryEntry& entry, double now) {
  return HistoryItem{entry.id, entry.text, entry.app, age_text(age_seconds(now, entry.at))};
}

std::string history_items_json(const std::vector<HistoryItem>& items) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const HistoryItem& item : items) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = item.id;
    object["text"] = item.text;
    object["app"] = item.app ? nlohmann::ordered_json(*item.app) : nlohmann::ordered_json(nullptr);
    object["when"] = item.when;
    list.push_back(std::move(object));
  }
  return compact_json(list);
}

}  // namespace wenu_window
