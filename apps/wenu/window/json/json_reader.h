// A strict, iterative JSON reader (RFC 8259) that hands each token to a handler.
//
// It checks the grammar only and converts nothing it does not have to: a number of any size is
// scanned, never computed (only digits-only integers are read as a value). A \u escape of a
// surrogate that is not half of a pair is well-formed JSON and is read as U+FFFD.
#pragma once

#include <cstdint>
#include <string_view>

namespace wenu_json {

// One scalar as the reader delivers it. Only digits-only integers up to 2^64-1 are
// unsigned_number; every other number (negative, fraction, exponent, larger) is other_number.
struct JsonScalar {
  enum class Kind : std::uint8_t {
    null,
    boolean,
    unsigned_number,
    other_number,
    string,
  };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t number = 0;
  std::string_view text;  // string: the decoded text; valid until the next event
};

// Receives the tokens in text order; each returns false to stop the read.
class JsonHandler {
 public:
  virtual bool scalar(const JsonScalar& value) = 0;
  // An object's key, decoded; valid until the next event.
  virtual bool key(std::string_view key) = 0;
  virtual bool open(bool object) = 0;
  virtual bool close() = 0;

 protected:
  ~JsonHandler() = default;
};

// Reads the whole of `json` as one JSON value, any whitespace around it, and nothing else.
// True when the grammar holds to the last byte and the handler never refused. Whitespace is
// space, tab, line feed and carriage return. The bytes are taken as valid UTF-8 (check first);
// a raw control character in a string is a fault.
bool read_json(std::string_view json, JsonHandler& handler);

}  // namespace wenu_json
