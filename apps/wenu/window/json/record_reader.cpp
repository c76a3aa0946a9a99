// The strict record reader: a handler of JSON tokens that follows a record schema.
#include "json/record_reader.h"

#include <brinn/utf8.h>

#include <exception>
#include <vector>

namespace wenu_json {
namespace {

// One open record or list of known values.
struct Frame {
  const RecordSchema* record = nullptr;  // a record frame, else a list frame
  const FieldSchema* list = nullptr;     // list frames: the field whose elements these are
  // True when the record came as an object, so keys choose the fields; otherwise elements fill the
  // fields by position.
  bool object_form = false;
  std::size_t next = 0;     // array form: the next position; lists: unused
  std::size_t pending = 0;  // object form: the field whose value comes next
  std::vector<bool> seen;   // object form: fields given so far
  ReadValue* target = nullptr;
};

// Keeps a stack of frames for the open containers it reads into and fills ReadValue slots in
// place. Containers under unknown keys are only counted in skip_depth_ and never stored.
class RecordSax final : public JsonHandler {
 public:
  RecordSax(const RecordSchema& schema, ReadValue& root) : schema_(schema), root_(root) {}

  // read_record requires this as well as read_json's success: the root record frame has closed.
  bool done() const { return done_; }

  // Searches the innermost record's keys in order. A known key is marked seen and becomes pending,
  // a repeated one fails, and an unknown one marks the next value to be skipped.
  bool key(std::string_view key) override {
    if (skip_depth_ > 0)
      return true;
    Frame& f = frames_.back();
    if (!f.record)
      return false;
    const auto& fields = f.record->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == key) {
        if (f.seen[i])
          return false;
        f.seen[i] = true;
        f.pending = i;
        return true;
      }
    }
    skip_next_ = true;
    return true;
  }

  // In object form, pending was set by the key before this value. In array form, next_field moves
  // to the next position and fails past the last field.
  bool scalar(const JsonScalar& value) override {
    if (skip_depth_ > 0)
      return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    if (frames_.empty())
      return false;  // the record must be an object or an array
    Frame& f = frames_.back();
    if (f.list) {
      if (f.list->shape != FieldSchema::Shape::list)
        return false;
      f.target->items.emplace_back();
      return f.list->scalar(value, f.target->items.back());
    }
    const FieldSchema* field = next_field(f);
    if (!field || field->shape != FieldSchema::Shape::scalar)
      return false;
    // push_record sized items to the field count, so f.pending is in range.
    return field->scalar(value, f.target->items[f.pending]);
  }

  bool open(bool object) override {
    // A container under an unknown key, or anywhere inside one, is only counted so that its close
    // can be matched.
    if (skip_depth_ > 0 || skip_next_) {
      skip_next_ = false;
      ++skip_depth_;
      return true;
    }
    if (frames_.empty()) {
      // Once the root record has closed, no record may be opened again.
      if (done_)
        return false;
      push_record(schema_, object, root_);
      return true;
    }
    Frame& f = frames_.back();
    if (f.list) {
      if (f.list->shape != FieldSchema::Shape::record_list)
        return false;
      f.target->items.emplace_back();
      push_record(*f.list->record, object, f.target->items.back());
      return true;
    }
    const FieldSchema* field = next_field(f);
    if (!field)
      return false;
    ReadValue& slot = f.target->items[f.pending];
    switch (field->shape) {
      case FieldSchema::Shape::record:
        push_record(*field->record, object, slot);
        return true;
      case FieldSchema::Shape::list:
      case FieldSchema::Shape::record_list:
        if (object)
          return false;
        slot.kind = ReadValue::Kind::list;
        // A list frame keeps its field, whose shape decides whether the elements must be scalars
        // or records.
        frames_.push_back(Frame{nullptr, field, false, 0, 0, {}, &slot});
        return true;
      case FieldSchema::Shape::scalar:
        return false;
    }
    return false;
  }

  bool close() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (frames_.empty())
      return false;
    const Frame& f = frames_.back();
    if (f.record) {
      if (f.object_form) {
        // In object form, each of the first required fields needs its key. In array form, required
        // 2 with the elements [x] ends at next 1 and fails.
        for (std::size_t i = 0; i < f.record->required; ++i) {
          if (!f.seen[i])
            return false;
        }
      } else if (f.next < f.record->required) {
        return false;
      }
    }
    // List frames carry no requirement, so they close at any point.
    frames_.pop_back();
    if (frames_.empty())
      done_ = true;
    return true;
  }

 private:
  // The field the next value belongs to, in the innermost record frame.
  const FieldSchema* next_field(Frame& f) {
    if (f.object_form)
      return &f.record->fields[f.pending];
    if (f.next >= f.record->fields.size())
      return nullptr;
    f.pending = f.next++;
    return &f.record->fields[f.pending];
  }

  void push_record(const RecordSchema& schema, bool object, ReadValue& slot) {
    slot.kind = ReadValue::Kind::record;
    // Every field starts absent, so the fields the text does not give stay Kind::absent in the
    // result.
    slot.items.assign(schema.fields.size(), ReadValue{});
    Frame f;
    f.record = &schema;
    f.object_form = object;
    f.seen.assign(schema.fields.size(), false);
    f.target = &slot;
    frames_.push_back(std::move(f));
  }

  const RecordSchema& schema_;
  ReadValue& root_;
  std::vector<Frame> frames_;
  std::size_t skip_depth_ = 0;  // depth inside a skipped value
  bool skip_next_ = false;      // the next value belongs to an unknown key
  bool done_ = false;
};

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// null, or what `read` accepts.
bool null_or(const JsonScalar& value, ReadValue& out, ScalarReader read) {
  if (value.kind == JsonScalar::Kind::null) {
    out.kind = ReadValue::Kind::null;
    return true;
  }
  return read(value, out);
}

}  // namespace

std::optional<ReadValue> read_record(std::string_view text, const RecordSchema& schema) {
  // UTF-8 is checked before parsing because read_json takes the bytes as valid.
  if (!brinn::is_valid_utf8(text))
    return std::nullopt;
  std::size_t first = 0;
  while (first < text.size() && is_json_space(text[first]))
    ++first;
  // Only an object or an array may begin the text, which also rejects empty or whitespace-only
  // text early.
  if (first == text.size() || (text[first] != '{' && text[first] != '['))
    return std::nullopt;

  ReadValue root;
  RecordSax sax(schema, root);
  try {
    // Both tests must pass: the grammar and the handler succeed, and the root record has closed.
    if (!read_json(text, sax) || !sax.done())
      return std::nullopt;
  } catch (const std::exception&) {  // no memory for the values read
    return std::nullopt;
  }
  return root;
}

bool read_bool(const JsonScalar& value, ReadValue& out) {
  if (value.kind != JsonScalar::Kind::boolean)
    return false;
  out.kind = ReadValue::Kind::boolean;
  out.boolean = value.boolean;
  return true;
}

bool read_string(const JsonScalar& value, ReadValue& out) {
  if (value.kind != JsonScalar::Kind::string)
    return false;
  out.kind = ReadValue::Kind::text;
  out.text.assign(value.text);
  return true;
}

bool read_optional_string(const JsonScalar& value, ReadValue& out) {
  return null_or(value, out, read_string);
}

bool read_u64(const JsonScalar& value, ReadValue& out) {
  if (value.kind != JsonScalar::Kind::unsigned_number)
    return false;
  out.kind = ReadValue::Kind::number;
  out.number = value.number;
  return true;
}

bool read_u16(const JsonScalar& value, ReadValue& out) {
  // For any kind other than unsigned_number, number stays 0 and read_u64 then rejects the kind.
  return value.number <= 0xFFFF && read_u64(value, out);
}

bool read_optional_bool(const JsonScalar& value, ReadValue& out) {
  return null_or(value, out, read_bool);
}

bool read_optional_percent(const JsonScalar& value, ReadValue& out) {
  // Works like read_u16 but caps the value at 255, and null is also accepted.
  return null_or(value, out, [](const JsonScalar& v, ReadValue& o) {
    return v.number <= 0xFF && read_u64(v, o);
  });
}

}  // namespace wenu_json
