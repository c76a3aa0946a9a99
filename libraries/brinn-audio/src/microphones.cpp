/*
 * Lists capture sources by running `pactl list short sources`, making a Microphone from the second
 * column of each tab-separated line. It then runs `pactl get-default-source` and rotates that
 * source to the front. Both outputs are decoded lossily as UTF-8 before parsing. A failed first
 * run gives an empty list, and a failed, blank or unmatched second run keeps the parsed order.
 */
#include <brinn/audio.h>
#include <brinn/utf8.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "run_captured.h"
#include "text.h"

namespace brinn {
namespace {

using audio_detail::run_captured;
using audio_detail::trim_white_space;

constexpr std::chrono::milliseconds kRunBound{2000};
constexpr std::string_view kMonitorSuffix = ".monitor";

std::optional<std::string> run_pactl(std::vector<std::string> args) {
  args.insert(args.begin(), "pactl");
  auto out = run_captured(args, kRunBound);
  if (!out)
    return std::nullopt;
  return decode_utf8_lossy(*out);
}

// Keeps the text after the last dot and turns '-' and '_' into spaces without collapsing them:
// "x.analog-stereo" gives "analog stereo", "name." gives "", and a name with no dot is used whole.
std::string describe(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string description(dot == std::string_view::npos ? name : name.substr(dot + 1));
  std::replace(description.begin(), description.end(), '-', ' ');
  std::replace(description.begin(), description.end(), '_', ' ');
  return description;
}

// The source named on one line of `pactl list short sources`, if any.
std::optional<Microphone> parse_line(std::string_view line) {
  // A line without a tab is skipped; the name column ends at the next tab or at the line end.
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos)
    return std::nullopt;
  std::string_view column = line.substr(tab + 1);
  column = column.substr(0, column.find('\t'));
  std::string_view name = trim_white_space(column);
  // The check is case sensitive and runs after trimming, so "usb.mic.monitor " is dropped while
  // "card.Monitor" is kept.
  if (name.empty() || name.ends_with(kMonitorSuffix))
    return std::nullopt;
  return Microphone{std::string(name), describe(name)};
}

std::vector<Microphone> parse_sources(std::string_view text) {
  std::vector<Microphone> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A final line without '\n' keeps its '\r', but that never reaches a name because the column
    // cut or the trimming removes it.
    if (end != std::string_view::npos && line.ends_with('\r'))
      line.remove_suffix(1);
    if (auto mic = parse_line(line))
      found.push_back(std::move(*mic));
  }
  return found;
}

}  // namespace

std::vector<Microphone> list_microphones() {
  auto sources = run_pactl({"list", "short", "sources"});
  if (!sources)
    return {};
  std::vector<Microphone> mics = parse_sources(*sources);

  auto default_out = run_pactl({"get-default-source"});
  if (!default_out)
    return mics;
  std::string_view default_name = trim_white_space(*default_out);
  if (default_name.empty())
    return mics;
  auto it = std::find_if(mics.begin(), mics.end(),
                         [&](const Microphone& m) { return m.name == default_name; });
  if (it != mics.end())
    std::rotate(mics.begin(), it, it + 1);
  return mics;
}

}  // namespace brinn
