#include <brinn/utf8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

// The bytes of `cp` in a `length`-byte form (a longer one than needed is overlong).
std::string encode(std::uint32_t cp, int length) {
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  if (length == 1)
    return std::string(1, static_cast<char>(cp));
  std::string out(static_cast<std::size_t>(length), '\0');
  for (int i = length - 1; i > 0; --i, cp >>= 6)
    out[static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (cp & 0x3F));
  out[0] = static_cast<char>(kLead[length] | cp);
  return out;
}

struct Case {
  std::string bytes;
  std::string lossy;  // what decode_utf8_lossy gives; the same bytes when well-formed
};

const Case kCases[] = {
    {"", ""},
    {"plain a\0b"s, "plain a\0b"s},
    {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},                  // 2-byte ends
    {"\xE0\xA0\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xEF\xBF\xBF"},  // 3-byte ends
    {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},  // around the surrogates
    {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},  // 4-byte ends
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"a\xFF"
     "b",
     "a" + kFffd + "b"},
    {"\x80\xBF", times(2, kFffd)},  // lone trail bytes
    {"\xC0\xAF", times(2, kFffd)},  // overlong 2-byte
    {"\xC1\xBF", times(2, kFffd)},
    {"\xE0\x9F\xBF", times(3, kFffd)},           // overlong 3-byte
    {"\xF0\x80\x80\x80", times(4, kFffd)},       // overlong 4-byte
    {"\xED\xA0\x80 x", times(3, kFffd) + " x"},  // surrogates
    {"\xED\xBF\xBF", times(3, kFffd)},
    {"\xF4\x90\x80\x80", times(4, kFffd)},  // above U+10FFFF
    {"\xF5\x80\x80\x80", times(4, kFffd)},
    {"cut \xE2\x82", "cut " + kFffd},  // cut at the end: one subpart
    {"\xE6\x97\xA5\xE6\x9C", "\xE6\x97\xA5" + kFffd},
    {"\xF0\x9F\x98"
     "x",
     kFffd + "x"},  // 4-byte cut before a letter
    {"\xF0\x9F"
     "\xF0\x9F\x98\x80",
     kFffd + "\xF0\x9F\x98\x80"},
    {"\xE1\x80\x41", kFffd + "A"},
    {"\xC3", kFffd},
};

TEST(Utf8, CheckAndLossyDecodeOverATable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(brinn::is_valid_utf8(c.bytes), c.lossy == c.bytes);
    EXPECT_EQ(brinn::decode_utf8_lossy(c.bytes), c.lossy);
    EXPECT_TRUE(brinn::is_valid_utf8(c.lossy));
  }
}

// Every code point in its shortest form is well-formed, except the surrogates; every
// longer form is overlong and ill-formed, and decodes to one U+FFFD a byte.
TEST(Utf8, EveryCodePointInEveryForm) {
  for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const int shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const std::string bytes = encode(cp, shortest);
    ASSERT_EQ(brinn::is_valid_utf8(bytes), !surrogate) << std::hex << cp;
    ASSERT_EQ(brinn::decode_utf8_lossy(bytes), surrogate ? times(3, kFffd) : bytes)
        << std::hex << cp;
    for (int longer = std::max(shortest + 1, 2); longer <= 4; ++longer) {
      const std::string overlong = encode(cp, longer);
      ASSERT_FALSE(brinn::is_valid_utf8(overlong)) << std::hex << cp << " in " << longer;
      ASSERT_EQ(brinn::decode_utf8_lossy(overlong), times(longer, kFffd)) << std::hex << cp;
    }
  }
}

}  // namespace
