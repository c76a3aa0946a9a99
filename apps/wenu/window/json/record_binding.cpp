// Storing read values into members.
#include "json/record_binding.h"

namespace wenu_json {
namespace {

// Absent marks a field the text did not give. Every take_value leaves its member unchanged then,
// so the start values stay.
bool given(const ReadValue& v) {
  return v.kind != ReadValue::Kind::absent;
}

// A given value into an optional: null empties it, anything else is stored by `set`.
template <typename V, typename Set>
void take_optional(const ReadValue& v, std::optional<V>& out, Set set) {
  if (!given(v))
    return;
  if (v.kind == ReadValue::Kind::null) {
    out.reset();
  } else {
    out = set(v);
  }
}

}  // namespace

void take_value(const ReadValue& v, bool& out) {
  if (given(v))
    out = v.boolean;
}

void take_value(const ReadValue& v, std::uint16_t& out) {
  // read_u16 accepts only 0..65535, so this cast never cuts the value.
  if (given(v))
    out = static_cast<std::uint16_t>(v.number);
}

void take_value(const ReadValue& v, std::uint64_t& out) {
  if (given(v))
    out = v.number;
}

void take_value(const ReadValue& v, std::string& out) {
  if (given(v))
    out = v.text;
}

void take_value(const ReadValue& v, std::optional<std::string>& out) {
  take_optional(v, out, [](const ReadValue& r) { return r.text; });
}

void take_value(const ReadValue& v, std::optional<bool>& out) {
  take_optional(v, out, [](const ReadValue& r) { return r.boolean; });
}

void take_value(const ReadValue& v, std::optional<std::uint8_t>& out) {
  // read_optional_percent accepts only null or 0..255, so this cast keeps the number.
  take_optional(v, out, [](const ReadValue& r) { return static_cast<std::uint8_t>(r.number); });
}

void take_value(const ReadValue& v, std::vector<std::string>& out) {
  if (!given(v))
    return;
  // A given list replaces the old elements instead of adding to them, and an empty array leaves
  // the member empty.
  out.clear();
  out.reserve(v.items.size());
  for (const ReadValue& item : v.items)
    out.push_back(item.text);
}

}  // namespace wenu_json
