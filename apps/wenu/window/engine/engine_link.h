// The client side of the engine's socket: one request line, one reply line, per connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wenu_engine {

enum class EngineCommand { status, reload, check_update };

// "status", "reload", "check-update".
std::string_view engine_command_name(EngineCommand command);
// {"cmd":"<name>"} and a line feed.
std::string engine_request_line(EngineCommand command);

struct Response {
  bool ok = false;
  std::optional<std::string> phase;
  std::optional<std::string> model;
  std::optional<std::uint8_t> model_percent;
  std::optional<std::string> hotkey_backend;
  std::optional<bool> can_paste;
  std::optional<std::string> version;
  std::optional<std::string> update_available;
  bool operator==(const Response&) const = default;
};

// The reply of one line (line feed included or not), or nullopt when it is not one.
std::optional<Response> parse_response(std::string_view line);

// Longest reply line accepted, line feed not counted.
inline constexpr std::size_t kMaxReplyLine = 1024 * 1024;
// The whole request (connect, send, receive) ends after this at most.
inline constexpr int kRequestMillis = 1000;

// Sends `command` to <runtime_dir>/wenu.sock and reads the reply. Any fault, a socket path
// over 107 bytes or holding a NUL, an over-long line or the time bound gives nullopt.
std::optional<Response> engine_request(std::string_view runtime_dir, EngineCommand command);

}  // namespace wenu_engine
