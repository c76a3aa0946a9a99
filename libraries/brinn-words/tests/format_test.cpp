/*
 * Table-driven checks of format_template. Each case gives a template and arguments with the exact
 * expected output, covering sequential and explicit positions, skipped flags, "%%" escapes,
 * position overflow and missing arguments. A second test checks that ill-formed UTF-8 bytes pass
 * through.
 */
#include <brinn/words.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using brinn::WordArg;

TEST(FormatTemplate, FillsAndCopiesPlaceholders) {
  const WordArg A = WordArg::Text("A");
  const WordArg B = WordArg::Text("B");
  struct Case {
    std::string tmpl;
    std::vector<WordArg> args;
    std::string expected;
  };
  // Explicit positions never advance the counter, so in "%2$@ %@ %@" the sequential placeholders
  // still start at A. In "%@ %5@ %@" the 5 is a width: B fills the second placeholder and the
  // third, having no argument, stays as written. "%0$@" reads as no position and takes A. "%1.2$@"
  // is copied because '.' ends the digits before '$'. "%18446744073709551616$@" overflows and
  // falls back to sequential.
  const std::vector<Case> cases = {
      {"", {}, ""},
      {"", {A, B}, ""},
      {"Hold %@ to talk, or tap it to start and stop",
       {WordArg::Text("Left Ctrl")},
       "Hold Left Ctrl to talk, or tap it to start and stop"},
      {"%1$@: \u201c%2$@\u201d",
       {A, B},
       "A: \u201c"
       "B\u201d"},
      {"%2$@ %@ %@", {A, B}, "B A B"},
      {"%@ %5@ %@", {A, B}, "A B %@"},
      {"%@ %@ %1$@", {A}, "A %@ A"},
      {"%0$@", {A}, "A"},
      {"%3$@", {A, B}, "%3$@"},
      {"%d min", {WordArg::Int(-5)}, "-5 min"},
      {"%+05d", {WordArg::Int(42)}, "42"},
      {"%d", {WordArg::Int(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"},
      {"%d", {WordArg::Int(std::numeric_limits<std::int64_t>::max())}, "9223372036854775807"},
      {"%s and %x", {WordArg::Int(7), A}, "7 and A"},
      {"50%%", {A}, "50%"},
      {"100%", {A}, "100%"},
      {"%.2f %@", {A}, "%.2f A"},
      {"%lld", {WordArg::Int(3)}, "3"},
      {"%q", {A}, "%q"},
      {"%1$", {A}, "%1$"},
      {"%$d", {A}, "%$d"},
      {"%1.2$@", {A}, "%1.2$@"},
      // More of the same rules.
      {"%", {}, "%"},
      {"%@", {}, "%@"},
      {"%%@", {A}, "%@"},
      {"%%%@", {A}, "%A"},
      {"%-+ #0123456789.hlqztjLS", {A}, "A"},
      {"%D %i %u %U %X %S",
       {WordArg::Int(1), WordArg::Int(2), WordArg::Int(3), WordArg::Int(4), WordArg::Int(5), A},
       "1 2 3 4 5 A"},
      {"%2$d%1$d", {WordArg::Int(1), WordArg::Int(2)}, "21"},
      {"%18446744073709551615$@", {A}, "%18446744073709551615$@"},  // index past the arguments
      {"%18446744073709551616$@ %@", {A, B}, "A B"},                // overflow reads as sequential
      {"%99999999999999999999999$@", {A}, "A"},
      {"%00$@", {A}, "A"},
      {"%01$@%02$@", {A, B}, "AB"},
      {"%5", {A}, "%5"},
      {"%5$", {A}, "%5$"},
      {"%y %@", {A}, "%y A"},
      {"%\u00e9 %@", {A}, "%\u00e9 A"},  // a non-ASCII character ends the placeholder
      {"\u00fcber %@ \u65e5\u672c",
       {WordArg::Text("\u00c4\u00df \U0001F3A4")},
       "\u00fcber \u00c4\u00df \U0001F3A4 \u65e5\u672c"},
      {"%@%@", {WordArg::Text("%@"), A}, "%@A"},  // arguments are not formatted again
      {"x%", {A}, "x%"},
      {"%1$@ %@", {A, B}, "A A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(brinn::format_template(c.tmpl, c.args), c.expected);
  }
}

// "%5\xf0" stops at a byte that is neither flag nor conversion, so everything read so far is
// copied. In "%\xe2\x82" only "%\xe2" forms the failed placeholder, and the last byte is then
// copied alone.
TEST(FormatTemplate, CopiesIllFormedBytesAsTheyStand) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xff %@ \xc3", "\xff A \xc3"},
      {"%\xe2\x82", "%\xe2\x82"},
      {"%5\xf0", "%5\xf0"},
      {"\xe2%@",
       "\xe2"
       "A"},
  };
  for (const auto& [tmpl, expected] : cases) {
    EXPECT_EQ(brinn::format_template(tmpl, {WordArg::Text("A")}), expected);
  }
}

}  // namespace
