// A record's fields bound to its members: each row holds the field's schema and the function
// that stores the value read for it, so a key and its member stay together whatever the order.
#pragma once

#include "json/record_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wenu_json {

template <typename T>
struct BoundField {
  FieldSchema field;
  // Stores the value read for the field into its member; a field not given leaves it as is.
  void (*take)(const ReadValue& value, T& record) = nullptr;
};

// The schema rows of bound fields, in the same order.
template <typename T, std::size_t N>
constexpr std::array<FieldSchema, N> schema_fields(const std::array<BoundField<T>, N>& bound) {
  std::array<FieldSchema, N> fields{};
  for (std::size_t i = 0; i < N; ++i)
    fields[i] = bound[i].field;
  return fields;
}

// Stores the fields of `read`, a record that read_record read with schema_fields(bound).
template <typename T, std::size_t N>
void take_fields(const std::array<BoundField<T>, N>& bound, const ReadValue& read, T& out) {
  for (std::size_t i = 0; i < N; ++i)
    bound[i].take(read.items[i], out);
}

// One read value into a member of its type. Absent leaves the member as is; null empties an
// optional.
void take_value(const ReadValue& value, bool& out);
void take_value(const ReadValue& value, std::uint16_t& out);
void take_value(const ReadValue& value, std::uint64_t& out);
void take_value(const ReadValue& value, std::string& out);
void take_value(const ReadValue& value, std::optional<std::string>& out);
void take_value(const ReadValue& value, std::optional<bool>& out);
void take_value(const ReadValue& value, std::optional<std::uint8_t>& out);
void take_value(const ReadValue& value, std::vector<std::string>& out);

template <typename M>
struct MemberTraits;
template <typename R, typename V>
struct MemberTraits<V R::*> {
  using Record = R;
  using Value = V;
};
template <auto Member>
using RecordOf = typename MemberTraits<decltype(Member)>::Record;

template <auto Member>
void take_member(const ReadValue& value, RecordOf<Member>& record) {
  take_value(value, record.*Member);
}

// The row of a scalar member, or of a list of texts, read by `reader` (each element for a list).
template <auto Member>
constexpr BoundField<RecordOf<Member>> bind(std::string_view key, ScalarReader reader) {
  using Value = typename MemberTraits<decltype(Member)>::Value;
  constexpr auto shape = std::is_same_v<Value, std::vector<std::string>>
                             ? FieldSchema::Shape::list
                             : FieldSchema::Shape::scalar;
  return {{key, shape, reader, nullptr}, take_member<Member>};
}

}  // namespace wenu_json
