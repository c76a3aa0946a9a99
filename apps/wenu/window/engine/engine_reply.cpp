// The engine's reply record and its readers.
#include "engine/engine_link.h"
#include "json/record_binding.h"

#include <array>

using wenu_json::bind;
using wenu_json::BoundField;
using wenu_json::JsonScalar;
using wenu_json::read_bool;
using wenu_json::read_optional_string;
using wenu_json::read_record;
using wenu_json::read_u64;
using wenu_json::ReadValue;
using wenu_json::RecordSchema;
using wenu_json::schema_fields;
using wenu_json::take_fields;

namespace wenu_engine {
namespace {

constexpr std::array<BoundField<Response>, 8> kResponseBound{{
    bind<&Response::ok>("ok", read_bool),
    bind<&Response::phase>("phase", read_optional_string),
    bind<&Response::model>("model", read_optional_string),
    bind<&Response::model_percent>("model_percent", read_optional_percent),
    bind<&Response::hotkey_backend>("hotkey_backend", read_optional_string),
    bind<&Response::can_paste>("can_paste", read_optional_bool),
    bind<&Response::version>("version", read_optional_string),
    bind<&Response::update_available>("update_available", read_optional_string),
}};
constexpr auto kResponseFields = schema_fields(kResponseBound);
constexpr RecordSchema kResponseSchema{kResponseFields, 1};  // ok

}  // namespace

bool read_optional_bool(const JsonScalar& value, ReadValue& out) {
  if (value.kind == JsonScalar::Kind::null) {
    out.kind = ReadValue::Kind::null;
    return true;
  }
  return read_bool(value, out);
}

bool read_optional_percent(const JsonScalar& value, ReadValue& out) {
  if (value.kind == JsonScalar::Kind::null) {
    out.kind = ReadValue::Kind::null;
    return true;
  }
  return value.number <= 255 && read_u64(value, out);
}

std::optional<Response> parse_response(std::string_view line) {
  std::optional<ReadValue> read = read_record(line, kResponseSchema);
  if (!read)
    return std::nullopt;
  Response r;
  take_fields(kResponseBound, *read, r);
  return r;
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
  return "status";
}

std::string engine_request_line(EngineCommand command) {
  std::string line = "{\"cmd\":\"";
  line += engine_command_name(command);
  line += "\"}\n";
  return line;
}

}  // namespace wenu_engine
