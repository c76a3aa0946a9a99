// The JSON grammar, read with an explicit stack of open containers instead of recursion.
#include "json/json_reader.h"

#include <string>
#include <vector>

namespace wenu_json {
namespace {

// Only the four whitespace bytes of the JSON grammar count, so a form feed or vertical tab between
// tokens makes the read fail.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Returns the value of one hex digit of either case, or -1 so that hex4 can reject the escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Encodes one code point as one to four UTF-8 bytes. Example: U+00E9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6)=0xC3 and then 0x80|(0xE9&0x3F)=0xA9. Callers pass at most 0x10FFFF, either four
// hex digits or a decoded surrogate pair.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Drives the handler through one pass over the text. The position, the stack of open containers
// and the decoded-string buffer are its whole state, so one Reader reads one document.
class Reader {
 public:
  Reader(std::string_view json, JsonHandler& handler) : json_(json), handler_(handler) {}

  // Loops on a state that says which token may come next, so deep nesting costs vector entries,
  // not call frames. It returns false at the first grammar fault or the first handler refusal. It
  // returns true only when the outermost value has closed and only whitespace follows it.
  bool read() {
    // What may come next at the current position.
    enum class Next { value, value_or_end, key, key_or_end, after_value };
    Next next = Next::value;
    for (;;) {
      skip_space();
      switch (next) {
        case Next::value_or_end:
        case Next::key_or_end:
          // This handles an empty container, whose closing bracket comes right after the opening
          // one. Otherwise the state becomes an ordinary key or value, so "[,]" and "{,}" fail
          // there.
          if (at(next == Next::key_or_end ? '}' : ']')) {
            if (!close())
              return false;
            next = Next::after_value;
            break;
          }
          next = next == Next::key_or_end ? Next::key : Next::value;
          break;
        case Next::key: {
          // A key is always a string. buffer_ holds it only until the next string is read, which
          // matches the handler's rule that a key lives until the next event.
          if (!at('"') || !string() || !handler_.key(buffer_))
            return false;
          skip_space();
          if (!at(':'))
            return false;
          ++pos_;
          next = Next::value;
          break;
        }
        case Next::value:
          if (at('{') || at('[')) {
            bool object = at('{');
            ++pos_;
            // The container is pushed before the handler is told, so the stack already matches the
            // text if the handler accepts.
            open_.push_back(object);
            if (!handler_.open(object))
              return false;
            next = object ? Next::key_or_end : Next::value_or_end;
            break;
          }
          if (!scalar())
            return false;
          next = Next::after_value;
          break;
        case Next::after_value:
          // The outermost value is done and trailing whitespace was skipped above, so any byte
          // left over fails the read.
          if (open_.empty())
            return pos_ == json_.size();
          if (at(',')) {
            ++pos_;
            // A comma must be followed by an element, so "[1,]" fails when the value state meets
            // the ']'.
            next = open_.back() ? Next::key : Next::value;
          } else if (at(open_.back() ? '}' : ']')) {
            if (!close())
              return false;
          } else {
            return false;
          }
          break;
      }
    }
  }

 private:
  bool at(char c) const { return pos_ < json_.size() && json_[pos_] == c; }

  void skip_space() {
    while (pos_ < json_.size() && is_space(json_[pos_]))
      ++pos_;
  }

  // Called only with pos_ on a closing bracket and with at least one container open. It steps past
  // the bracket and pops the stack before the handler hears of the close.
  bool close() {
    ++pos_;
    open_.pop_back();
    return handler_.close();
  }

  // The first byte chooses the scalar's kind. The literal false keeps boolean at its default
  // false, and null keeps the default kind null. Any other byte, such as a ']' right after a
  // comma, fails here.
  bool scalar() {
    if (pos_ >= json_.size())
      return false;
    JsonScalar value;
    char c = json_[pos_];
    if (c == '"') {
      if (!string())
        return false;
      value.kind = JsonScalar::Kind::string;
      value.text = buffer_;
    } else if (c == '-' || is_digit(c)) {
      if (!number(value))
        return false;
    } else if (word("true")) {
      value.kind = JsonScalar::Kind::boolean;
      value.boolean = true;
    } else if (word("false")) {
      value.kind = JsonScalar::Kind::boolean;
    } else if (!word("null")) {
      return false;
    }
    return handler_.scalar(value);
  }

  // Compares only the literal's bytes, so "trueX" passes here and then fails in the after_value
  // state. substr clamps at the end of the text, so a short tail simply does not match.
  bool word(std::string_view w) {
    if (json_.substr(pos_, w.size()) != w)
      return false;
    pos_ += w.size();
    return true;
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?, only scanned unless digits alone.
  bool number(JsonScalar& value) {
    // Only numbers with no sign, fraction or exponent stay plain and get a value. "-0" and "1.5"
    // are reported as other_number with no value.
    std::size_t start = pos_;
    bool plain = true;
    if (at('-')) {
      ++pos_;
      plain = false;
    }
    // A leading zero is taken alone, so "012" scans "0" and the following "12" fails as an
    // unexpected token.
    if (at('0')) {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (at('.')) {
      ++pos_;
      plain = false;
      if (!digits())
        return false;
    }
    if (at('e') || at('E')) {
      ++pos_;
      plain = false;
      if (at('+') || at('-'))
        ++pos_;
      if (!digits())
        return false;
    }
    value.kind = JsonScalar::Kind::other_number;
    if (!plain)
      return true;
    // Rescans the span from start, which holds digits only because plain is still true.
    std::uint64_t n = 0;
    for (char d : json_.substr(start, pos_ - start)) {
      auto digit = static_cast<std::uint64_t>(d - '0');
      // Tests for overflow before multiplying. For 18446744073709551615, the last step has
      // n=1844674407370955161 and digit 5; (UINT64_MAX-5)/10 is 1844674407370955161, so the test
      // passes. A last digit of 6 would stop it.
      if (n > (UINT64_MAX - digit) / 10)
        return true;  // past 2^64-1: still a number, not an unsigned one
      n = n * 10 + digit;
    }
    value.kind = JsonScalar::Kind::unsigned_number;
    value.number = n;
    return true;
  }

  // One or more digits.
  bool digits() {
    std::size_t start = pos_;
    while (pos_ < json_.size() && is_digit(json_[pos_]))
      ++pos_;
    return pos_ > start;
  }

  // Four hex digits after "\u".
  bool hex4(std::uint32_t& out) {
    // pos_ never exceeds the size, so this subtraction cannot wrap.
    if (json_.size() - pos_ < 4)
      return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex_value(json_[pos_ + i]);
      if (h < 0)
        return false;
      out = out * 16 + static_cast<std::uint32_t>(h);
    }
    pos_ += 4;
    return true;
  }

  // The string at the opening quote, decoded into buffer_; a lone surrogate escape gives U+FFFD.
  bool string() {
    // Steps past the opening quote and clears buffer_, so each string replaces the one before.
    ++pos_;
    buffer_.clear();
    for (;;) {
      std::size_t run = pos_;
      // Copies each run of ordinary bytes with one append instead of byte by byte.
      while (pos_ < json_.size() && json_[pos_] != '"' && json_[pos_] != '\\' &&
             static_cast<unsigned char>(json_[pos_]) >= 0x20) {
        ++pos_;
      }
      buffer_.append(json_.substr(run, pos_ - run));
      // The read fails if the text ends before the closing quote, or if a raw byte below 0x20
      // appears.
      if (pos_ >= json_.size() || static_cast<unsigned char>(json_[pos_]) < 0x20)
        return false;
      if (json_[pos_++] == '"')
        return true;
      // A backslash as the last byte of the text fails the read.
      if (pos_ >= json_.size())
        return false;
      char e = json_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          buffer_ += e;
          break;
        case 'b':
          buffer_ += '\b';
          break;
        case 'f':
          buffer_ += '\f';
          break;
        case 'n':
          buffer_ += '\n';
          break;
        case 'r':
          buffer_ += '\r';
          break;
        case 't':
          buffer_ += '\t';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp))
            return false;
          // A low surrogate with no high one before it is written as U+FFFD.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            append_utf8(buffer_, kReplacement);
          } else if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A low surrogate escape must follow; anything else is left for the next round.
            std::size_t high_end = pos_;
            std::uint32_t low = 0;
            bool pair = json_.substr(pos_, 2) == "\\u";
            if (pair) {
              pos_ += 2;
              pair = hex4(low) && low >= 0xDC00 && low <= 0xDFFF;
            }
            if (pair) {
              append_utf8(buffer_, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
            } else {
              pos_ = high_end;
              append_utf8(buffer_, kReplacement);
            }
          } else {
            append_utf8(buffer_, cp);
          }
          break;
        }
        default:
          return false;
      }
    }
  }

  std::string_view json_;
  JsonHandler& handler_;
  std::size_t pos_ = 0;
  std::vector<bool> open_;  // the open containers, innermost last: true for an object
  std::string buffer_;      // the last string read
};

}  // namespace

// Builds a fresh Reader for each call, so no state carries over from one document to the next.
bool read_json(std::string_view json, JsonHandler& handler) {
  return Reader(json, handler).read();
}

}  // namespace wenu_json
