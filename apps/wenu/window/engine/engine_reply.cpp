// The engine's reply record and its table.
#include "engine/engine_link.h"
#include "json/record_binding.h"

#include <tuple>

using wenu_engine::Response;
using wenu_json::field;

// Binds each Response member to its JSON key; the row order also fixes the positions of the array
// form of a reply, with ok first.
template <>
struct wenu_json::RecordTable<Response> {
  static constexpr auto rows = std::tuple{
      field<&Response::ok>("ok"),
      field<&Response::phase>("phase"),
      field<&Response::model>("model"),
      field<&Response::model_percent>("model_percent"),
      field<&Response::hotkey_backend>("hotkey_backend"),
      field<&Response::can_paste>("can_paste"),
      field<&Response::version>("version"),
      field<&Response::update_available>("update_available"),
  };
  // Only the first row, ok, must be present; a reply without it is rejected, while absent optional
  // rows stay nullopt.
  static constexpr std::size_t required = 1;  // ok
};

namespace wenu_engine {

std::optional<Response> parse_response(std::string_view line) {
  return wenu_json::read_table_record(line, Response{});
}

std::string_view engine_command_name(EngineCommand command) {
  switch (command) {
    case EngineCommand::status:
      return "status";
    case EngineCommand::reload:
      return "reload";
    case EngineCommand::check_update:
      return "check-update";
  }
  // Reached only for a value outside the three enumerators, which is then sent as a status
  // request.
  return "status";
}

// For check_update this gives {"cmd":"check-update"} and a line feed, 23 bytes in all.
std::string engine_request_line(EngineCommand command) {
  std::string line = "{\"cmd\":\"";
  line += engine_command_name(command);
  line += "\"}\n";
  return line;
}

}  // namespace wenu_engine
