/*
 * Reads one stored string table through nlohmann's SAX interface, without building a document
 * tree. TableHandler refuses numbers, booleans, nulls, arrays and any nested object by returning
 * false, which stops the parse. parse_table turns a stop, an exception, a leading byte-order mark
 * or a NUL byte into nothing.
 */
#include "table_parse.h"

#include <nlohmann/json.hpp>

namespace brinn::words_detail {
namespace {

// Accepts one flat object of string members and nothing else.
class TableHandler final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TableHandler(Table& table) : table_(table) {}

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }

  // Only the outermost object is allowed; a second start means a nested object.
  bool start_object(std::size_t) override {
    if (opened_)
      return false;
    opened_ = true;
    return true;
  }
  // The key is held until its value arrives in string().
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool string(string_t& s) override {
    if (!opened_)
      return false;
    // insert_or_assign lets a repeated key keep its later value, as table_parse.h promises.
    table_.insert_or_assign(std::move(key_), std::move(s));
    key_.clear();
    return true;
  }
  bool end_object() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  Table& table_;
  std::string key_;
  bool opened_ = false;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<Table> parse_table(std::string_view json) {
  // The parser would skip a byte-order mark and stop at a NUL: neither belongs
  // in a stored table.
  if (json.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    return std::nullopt;
  if (json.find('\0') != std::string_view::npos)
    return std::nullopt;
  Table table;
  TableHandler handler(table);
  try {
    // The final true asks for strict parsing, so any text after the object other than white space
    // also makes the parse fail.
    if (!nlohmann::json::sax_parse(json.begin(), json.end(), &handler,
                                   nlohmann::json::input_format_t::json, true)) {
      return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
  return table;
}

}  // namespace brinn::words_detail
