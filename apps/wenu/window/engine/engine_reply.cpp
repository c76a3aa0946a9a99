// The engine's reply record and its readers.
#include "engine/engine_link.h"

#include <array>

namespace wenu_window {
namespace {

using Shape = FieldSchema::Shape;

constexpr std::array<FieldSchema, 8> kResponseFields{{
    {"ok", Shape::scalar, read_bool, nullptr},
    {"phase", Shape::scalar, read_optional_string, nullptr},
    {"model", Shape::scalar, read_optional_string, nullptr},
    {"model_percent", Shape::scalar, read_optional_percent, nullptr},
    {"hotkey_backend", Shape::scalar, read_optional_string, nullptr},
    {"can_paste", Shape::scalar, read_optional_bool, nullptr},
    {"version", Shape::scalar, read_optional_string, nullptr},
    {"update_available", Shape::scalar, read_optional_string, nullptr},
}};
constexpr RecordSchema kResponseSchema{kResponseFields, 1};

bool present(const ReadValue& v) {
  return v.kind != ReadValue::Kind::absent && v.kind != ReadValue::Kind::null;
}

std::optional<std::string> text_of(const ReadValue& v) {
  if (!present(v))
    return std::nullopt;
  return v.text;
}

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
  const std::vector<ReadValue>& f = read->items;
  Response r;
  r.ok = f[0].boolean;
  r.phase = text_of(f[1]);
  r.model = text_of(f[2]);
  if (present(f[3]))
    r.model_percent = static_cast<std::uint8_t>(f[3].number);
  r.hotkey_backend = text_of(f[4]);
  if (present(f[5]))
    r.can_paste = f[5].boolean;
  r.version = text_of(f[6]);
  r.update_available = text_of(f[7]);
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

}  // namespace wenu_window
