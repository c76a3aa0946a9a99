// The strict record reader, shared by the settings store and the engine link: a handler of
// JSON tokens that follows a record schema.
#pragma once

#include "json/json_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wenu_json {

// A record comes as an object (keys in any order, unknown keys skipped with their value
// at any depth, a repeated known key fails) or as an array of its fields in order.
// Wrong types fail; only whitespace may follow; the text must be valid UTF-8 with no
// NUL byte and no byte-order mark. Nothing is returned unless the whole text is read.
// A skipped value only has to be well-formed JSON: a number too large for any type is
// skipped there (also in an unknown key), while in a known field it is a wrong value.
// A lone surrogate escape in any string reads as U+FFFD.

// What the reader keeps of one known value.
struct ReadValue {
  enum class Kind : std::uint8_t { absent, null, boolean, number, text, list, record };
  Kind kind = Kind::absent;
  bool boolean = false;
  std::uint64_t number = 0;
  std::string text;
  std::vector<ReadValue> items;  // list: elements in order; record: one per schema field
};

// Checks one scalar against a field's type and keeps it in `out`; false on a wrong type.
using ScalarReader = bool (*)(const JsonScalar& value, ReadValue& out);

struct RecordSchema;

struct FieldSchema {
  enum class Shape : std::uint8_t { scalar, list, record, record_list };
  std::string_view key;
  Shape shape = Shape::scalar;
  ScalarReader scalar = nullptr;         // scalar fields, and the elements of a list
  const RecordSchema* record = nullptr;  // record fields, and the elements of a record_list
};

struct RecordSchema {
  std::span<const FieldSchema> fields;
  // The first `required` fields must be given; in array form at least that many elements.
  std::size_t required = 0;
};

// The record of `schema` read from the whole of `text`, or nullopt on any fault.
// Its items hold one value per field, Kind::absent for the fields not given.
std::optional<ReadValue> read_record(std::string_view text, const RecordSchema& schema);

// Scalar readers.
bool read_bool(const JsonScalar& value, ReadValue& out);              // true or false
bool read_string(const JsonScalar& value, ReadValue& out);            // a string
bool read_optional_string(const JsonScalar& value, ReadValue& out);   // null or a string
bool read_u16(const JsonScalar& value, ReadValue& out);               // digits only, 0..65535
bool read_u64(const JsonScalar& value, ReadValue& out);               // digits only, 0..2^64-1
bool read_optional_bool(const JsonScalar& value, ReadValue& out);     // null, true or false
bool read_optional_percent(const JsonScalar& value, ReadValue& out);  // null or digits, 0..255

}  // namespace wenu_json
