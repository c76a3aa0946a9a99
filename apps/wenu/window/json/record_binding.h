// A record's table: one row per field, its key and its member, in key order. The reader and
// any writer of the record walk the same rows, so a member cannot be read and not written; the
// member's type chooses how its value is read, and a writer chooses by it how it is written.
#pragma once

#include "json/record_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace wenu_json {

template <typename M>
struct MemberOf;
template <typename R, typename V>
struct MemberOf<V R::*> {
  using Value = V;
};

// One row of a table: a key and the member of the record that it names.
template <auto Member>
struct Field {
  static constexpr auto member = Member;
  using Value = typename MemberOf<decltype(Member)>::Value;
  std::string_view key;
};

template <auto Member>
constexpr Field<Member> field(std::string_view key) {
  return {key};
}

// A record type's table, given by specializing this for the record:
//   template <>
//   struct wenu_json::RecordTable<Foo> {
//     static constexpr auto rows = std::tuple{field<&Foo::a>("a"), field<&Foo::b>("b")};
//     static constexpr std::size_t required = 1;  // the first rows that must be given
//   };
template <typename R>
struct RecordTable {};

template <typename R>
concept TableRecord = requires {
  RecordTable<R>::rows;
  RecordTable<R>::required;
};

template <typename V>
struct ListOf {
  static constexpr bool list = false;
};
template <typename E>
struct ListOf<std::vector<E>> {
  static constexpr bool list = true;
  using Element = E;
};

// A list of records that have tables.
template <typename V>
concept TableRecordList = ListOf<V>::list && TableRecord<typename ListOf<V>::Element>;

// Calls visit(row) for each row of R's table, in table order.
template <TableRecord R, typename Visit>
constexpr void for_each_row(Visit&& visit) {
  std::apply([&](const auto&... row) { (visit(row), ...); }, RecordTable<R>::rows);
}

// Calls visit(key, member) for each member of `record` that its table names, in table order.
template <typename R, typename Visit>
requires TableRecord<std::remove_const_t<R>>
void for_each_field(R& record, Visit&& visit) {
  for_each_row<std::remove_const_t<R>>(
      [&](const auto& row) { visit(row.key, record.*std::remove_cvref_t<decltype(row)>::member); });
}

// False for every type: a static_assert on it fails only in the branch that is compiled.
template <typename>
inline constexpr bool kNoRuleFor = false;

// The reader of a scalar member, or of each element of a list, chosen by the member's type.
template <typename V>
constexpr ScalarReader scalar_reader() {
  if constexpr (std::is_same_v<V, bool>)
    return read_bool;
  else if constexpr (std::is_same_v<V, std::uint16_t>)
    return read_u16;
  else if constexpr (std::is_same_v<V, std::uint64_t>)
    return read_u64;
  else if constexpr (std::is_same_v<V, std::string>)
    return read_string;
  else if constexpr (std::is_same_v<V, std::optional<std::string>>)
    return read_optional_string;
  else if constexpr (std::is_same_v<V, std::optional<bool>>)
    return read_optional_bool;
  else if constexpr (std::is_same_v<V, std::optional<std::uint8_t>>)
    return read_optional_percent;
  else
    static_assert(kNoRuleFor<V>, "a member of this type has no reader");
}

template <TableRecord R>
struct TableSchema;

// The schema row of a member of type V under `key`.
template <typename V>
constexpr FieldSchema field_schema(std::string_view key) {
  using Shape = FieldSchema::Shape;
  if constexpr (TableRecord<V>) {
    return {key, Shape::record, nullptr, &TableSchema<V>::schema};
  } else if constexpr (TableRecordList<V>) {
    return {key, Shape::record_list, nullptr, &TableSchema<typename ListOf<V>::Element>::schema};
  } else if constexpr (ListOf<V>::list) {
    return {key, Shape::list, scalar_reader<typename ListOf<V>::Element>(), nullptr};
  } else {
    return {key, Shape::scalar, scalar_reader<V>(), nullptr};
  }
}

// The schema that R's table gives the record reader.
template <TableRecord R>
struct TableSchema {
  static constexpr auto fields = std::apply(
      [](const auto&... row) {
        return std::array<FieldSchema, sizeof...(row)>{
            field_schema<typename std::remove_cvref_t<decltype(row)>::Value>(row.key)...};
      },
      RecordTable<R>::rows);
  static constexpr RecordSchema schema{fields, RecordTable<R>::required};
};

// One read value into a member of its type. Absent leaves the member as is; null empties an
// optional; a list or a record given replaces the member's elements or fields.
void take_value(const ReadValue& value, bool& out);
void take_value(const ReadValue& value, std::uint16_t& out);
void take_value(const ReadValue& value, std::uint64_t& out);
void take_value(const ReadValue& value, std::string& out);
void take_value(const ReadValue& value, std::optional<std::string>& out);
void take_value(const ReadValue& value, std::optional<bool>& out);
void take_value(const ReadValue& value, std::optional<std::uint8_t>& out);
void take_value(const ReadValue& value, std::vector<std::string>& out);

template <TableRecord R>
void take_value(const ReadValue& value, R& out) {
  if (value.kind == ReadValue::Kind::absent)
    return;
  std::size_t i = 0;
  for_each_field(out,
                 [&](std::string_view, auto& member) { take_value(value.items[i++], member); });
}

template <TableRecord E>
void take_value(const ReadValue& value, std::vector<E>& out) {
  if (value.kind == ReadValue::Kind::absent)
    return;
  out.clear();
  out.reserve(value.items.size());
  for (const ReadValue& item : value.items)
    take_value(item, out.emplace_back());
}

// The record of R's table read from the whole of `text`, its fields not given as in `start`;
// nullopt on any fault.
template <TableRecord R>
std::optional<R> read_table_record(std::string_view text, R start) {
  std::optional<ReadValue> read = read_record(text, TableSchema<R>::schema);
  if (!read)
    return std::nullopt;
  take_value(*read, start);
  return start;
}

}  // namespace wenu_json
