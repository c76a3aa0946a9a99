// One element of the history list as the page draws it, and its age text.
#pragma once

#include <wenu/history.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wenu_window {

// The most entries one history answer holds.
inline constexpr std::size_t kHistoryLimit = 100;

struct HistoryItem {
  std::int64_t id = 0;
  std::string text;
  std::optional<std::string> app;  // null in JSON when absent
  std::string when;                // age_text of the entry's age
};

// "now" under a minute, then whole minutes "5m", hours "3h" or days "2d".
std::string age_text(std::uint64_t seconds);

// now - at cut toward zero to whole seconds; a negative or NaN difference is 0 and
// one too large for 64 bits is the largest value.
std::uint64_t age_seconds(double now, double at);

// The wall clock in seconds since the Unix epoch with a fraction; 0 before the epoch.
double wall_clock_now();

HistoryItem history_item(const wenu::HistoryEntry& entry, double now);

// [{"id":..,"text":..,"app":..,"when":..},...] with no whitespace.
std::string history_items_json(const std::vector<HistoryItem>& items);

}  // namespace wenu_window
