// The external clipboard programs, as stand-in scripts first on PATH.
#include <brinn/input_testing.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "stand_ins.h"

namespace {

using brinn::testing::EnvScope;
using brinn::testing::no_child_left;
using stand_ins::Programs;

// These are the expected argument records: each argument that programs_for_session passes to the
// program, followed by a bar, in order.
constexpr const char* kWlCopyArgs = "--type|text/plain;charset=utf-8|";
constexpr const char* kXclipArgs = "-selection|clipboard|-i|";
constexpr const char* kXselArgs = "--clipboard|--input|";
constexpr const char* kUnavailable = "brinn-input: clipboard unavailable";

// Describes one installed program: its exit code, an extra shell snippet, and its file mode. Mode
// 0644 leaves the file without execute permission, so spawning it fails and the next program is
// tried.
struct Stand {
  const char* name;
  int rc;
  std::string snippet = "";
  mode_t mode = 0755;
};

struct ProgramCase {
  const char* what;
  std::optional<std::string> wayland;  // WAYLAND_DISPLAY, unset when absent
  std::vector<Stand> installed;
  std::string text;
  std::string error;              // empty: success
  std::vector<std::string> runs;  // the programs that got the text
};

// With a nonempty WAYLAND_DISPLAY only wl-copy is tried, so a failing or absent wl-copy gives
// kUnavailable even when xclip exists. An empty value counts as unset and selects xclip and then
// xsel. A nonzero exit or a death by signal moves on to the next program. Empty text and a NUL
// byte go through whole because the text is written by length.
TEST(Programs, AreChosenByTheSessionAndTriedInOrder) {
  const std::vector<ProgramCase> cases = {
      {"wayland: wl-copy",
       "wayland-0",
       {{"wl-copy", 0}, {"xclip", 0}, {"xsel", 0}},
       "héllo",
       "",
       {"wl-copy"}},
      {"wayland without wl-copy: no X11 program",
       "wayland-0",
       {{"xclip", 0}, {"xsel", 0}},
       "a",
       kUnavailable,
       {}},
      {"wayland, wl-copy fails",
       "wayland-0",
       {{"wl-copy", 1}, {"xclip", 0}},
       "a",
       kUnavailable,
       {"wl-copy"}},
      {"wayland display of any bytes",
       "\xFF\xFE",
       {{"wl-copy", 0}, {"xclip", 0}},
       "a",
       "",
       {"wl-copy"}},
      {"empty WAYLAND_DISPLAY: X11",
       "",
       {{"wl-copy", 0}, {"xclip", 0}, {"xsel", 0}},
       "a\nb",
       "",
       {"xclip"}},
      {"unset WAYLAND_DISPLAY: X11",
       std::nullopt,
       {{"wl-copy", 0}, {"xclip", 0}},
       "a",
       "",
       {"xclip"}},
      {"xclip missing: xsel", std::nullopt, {{"xsel", 0}}, "text", "", {"xsel"}},
      {"xclip not executable: xsel",
       std::nullopt,
       {{"xclip", 0, "", 0644}, {"xsel", 0}},
       "text",
       "",
       {"xsel"}},
      {"xclip exits 1: xsel",
       std::nullopt,
       {{"xclip", 1}, {"xsel", 0}},
       "text",
       "",
       {"xclip", "xsel"}},
      {"xclip killed by a signal: xsel",
       std::nullopt,
       {{"xclip", 0, "cat >/dev/null; kill -9 $$"}, {"xsel", 0}},
       "text",
       "",
       {"xsel"}},
      {"both fail",
       std::nullopt,
       {{"xclip", 1}, {"xsel", 2}},
       "text",
       kUnavailable,
       {"xclip", "xsel"}},
      {"nothing installed", std::nullopt, {}, "text", kUnavailable, {}},
      {"empty text", std::nullopt, {{"xclip", 0}}, "", "", {"xclip"}},
      {"text with a NUL byte", std::nullopt, {{"xclip", 0}}, std::string("a\0b", 3), "", {"xclip"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    for (const auto& s : c.installed)
      programs.install(s.name, s.rc, s.snippet, s.mode);
    // Sets WAYLAND_DISPLAY for this case, or unsets it when c.wayland is nullopt.
    EnvScope wayland("WAYLAND_DISPLAY", c.wayland);

    brinn::Result<void> result = brinn::copy_with_programs(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << result.error();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
    }
    const std::vector<std::pair<const char*, const char*>> all = {
        {"wl-copy", kWlCopyArgs}, {"xclip", kXclipArgs}, {"xsel", kXselArgs}};
    // Each known program is checked: those in c.runs must show the exact arguments and text, and
    // the rest must have received no text.
    for (const auto& [name, args] : all) {
      bool expected = std::find(c.runs.begin(), c.runs.end(), name) != c.runs.end();
      if (expected) {
        EXPECT_EQ(programs.args(name), std::optional<std::string>(args)) << name;
        EXPECT_EQ(programs.input(name), std::optional<std::string>(c.text)) << name;
      } else {
        EXPECT_EQ(programs.input(name), std::nullopt) << name << " should not get the text";
      }
    }
    // Every program spawned in this case, including ones cut off, must have been reaped before
    // copy_with_programs returned.
    EXPECT_TRUE(no_child_left());
  }
}

TEST(Programs, StartWithOutputsDiscardedAndTheBrokenPipeSignalAtDefault) {
  EnvScope wayland("WAYLAND_DISPLAY", std::nullopt);
  Programs programs;
  programs.install("xclip");
  // SIGPIPE is ignored in this process during the copy. An ignored disposition survives exec, yet
  // the test expects the child to see SIGPIPE at its default.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  brinn::Result<void> result = brinn::copy_with_programs("x");
  ::sigaction(SIGPIPE, &saved, nullptr);
  ASSERT_TRUE(result.ok()) << result.error();

  // The env record is read as three lines: where stdout went, where stderr went, and the
  // ignored-signal mask in hexadecimal.
  std::istringstream env(programs.env("xclip").value_or(""));
  std::string out, err, ignored;
  std::getline(env, out);
  std::getline(env, err);
  std::getline(env, ignored);
  EXPECT_EQ(out, "/dev/null");
  EXPECT_EQ(err, "/dev/null");
  ASSERT_FALSE(ignored.empty());
  // SIGPIPE's bit in the mask is SIGPIPE - 1. On Linux, where SIGPIPE is 13, that is 1 << 12, or
  // 0x1000.
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u);
}

struct BrokenPipeCase {
  const char* what;
  const char* wayland;  // nullptr: unset
  const char* program;
  std::string snippet;
  bool ignore_signal;
};

TEST(Programs, AProgramThatStopsReadingGivesTheBrokenPipeError) {
  // One MiB cannot fit in a pipe buffer, so write_all is still writing when the program closes its
  // end, and the next write fails with EPIPE.
  const std::string big(1u << 20, 'x');  // far more than a pipe holds
  const std::vector<BrokenPipeCase> cases = {
      {"closes its input and exits", nullptr, "xclip", "exec 0<&-\nexit 0", false},
      {"closes its input and stays", nullptr, "xclip", "exec 0<&-\nexec sleep 60", false},
      {"signal ignored by the process", nullptr, "xclip", "exec 0<&-\nexit 0", true},
      {"wl-copy closes its input", "wayland-1", "wl-copy", "exec 0<&-\nexit 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    programs.install(c.program, 0, c.snippet);
    programs.install("xsel");
    EnvScope wayland("WAYLAND_DISPLAY",
                     c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);
    // The broken-pipe signal keeps its default action unless the case ignores it:
    // this process must survive either way.
    struct sigaction action {
    }, saved{};
    action.sa_handler = c.ignore_signal ? SIG_IGN : SIG_DFL;
    ::sigaction(SIGPIPE, &action, &saved);
    brinn::Result<void> result = brinn::copy_with_programs(big);
    ::sigaction(SIGPIPE, &saved, nullptr);

    // EPIPE is a failed outcome, not next, so copy_with_programs returns it at once and the
    // installed xsel never runs.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Broken pipe (os error 32)");
    EXPECT_EQ(programs.args("xsel"), std::nullopt) << "no further program after a write error";
    EXPECT_TRUE(no_child_left());
    // BrokenPipeSignalBlock blocks SIGPIPE during the write and takes back any SIGPIPE the write
    // raised, so none may stay pending once the mask is restored.
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no broken-pipe signal left pending";
  }
}

}  // namespace

struct HangingCase {
  const char* what;
  std::string snippet;
  std::string text;
};

// Both ways of hanging end as next. In the first, all text is written and wait_until reaches the
// deadline with the program still running. In the second, write_all meets the deadline with the
// pipe full. Either way xclip is cut off and xsel gets the text.
TEST(Programs, AProgramThatHangsIsCutOffAndTheNextOneTried) {
  const std::vector<HangingCase> cases = {
      {"takes its text, never ends", "cat > \"$here/$me.in\"\nexec sleep 60", "short"},
      {"never reads its input", "exec sleep 60", std::string(1u << 20, 'x')},
  };
  EnvScope wayland("WAYLAND_DISPLAY", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Programs programs;
    programs.install("xclip", 0, c.snippet);
    programs.install("xsel");
    brinn::Result<void> result = brinn::copy_with_programs(c.text);
    EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(programs.input("xsel"), std::optional<std::string>(c.text));
    EXPECT_TRUE(no_child_left());
  }
}

namespace {

using brinn::testing::left_behind;
using brinn::testing::start_helper;

// Each hung stand-in ignores TERM and leaves a helper `sleep`, recorded in <name>.pids.
const std::string kHelper = start_helper("\"$here/$me.pids\"");
// Each script starts the helper first and then hangs at a different point: before reading, after
// reading all its input, or after closing its input.
const std::string kHangsBeforeReading = kHelper + "exec sleep 300";
const std::string kReadsThenHangs = kHelper + "cat > \"$here/$me.in\"\nexec sleep 300";
const std::string kRefusesItsInput = kHelper + "exec 0<&-\nexec sleep 300";

struct HungCase {
  const char* name;
  const char* wayland;  // WAYLAND_DISPLAY, unset when nullptr
  std::vector<Stand> installed;
  std::string text;
  std::string error;              // empty: success
  std::vector<const char*> hung;  // the programs cut off, in order
  const char* taker = nullptr;    // the program that took the text
};

// Lets gtest print a case by its name rather than as the raw bytes of the struct.
void PrintTo(const HungCase& c, std::ostream* out) {
  *out << c.name;
}

// XclipRefusesItsInput fails with EPIPE and so never reaches xsel. Where the last or only program
// hangs, the result is kUnavailable, as for any run of next outcomes.
std::vector<HungCase> hung_cases() {
  const std::string big(1u << 20, 'x');  // far more than a pipe holds
  return {
      {"XclipHangsBeforeReading",
       nullptr,
       {{"xclip", 0, kHangsBeforeReading}, {"xsel", 0}},
       "short",
       "",
       {"xclip"},
       "xsel"},
      {"XclipReadsThenHangs",
       nullptr,
       {{"xclip", 0, kReadsThenHangs}, {"xsel", 0}},
       "short",
       "",
       {"xclip"},
       "xsel"},
      {"XclipNeverTakesALongText",
       nullptr,
       {{"xclip", 0, kHangsBeforeReading}, {"xsel", 0}},
       big,
       "",
       {"xclip"},
       "xsel"},
      {"XclipRefusesItsInput",
       nullptr,
       {{"xclip", 0, kRefusesItsInput}, {"xsel", 0}},
       big,
       "Broken pipe (os error 32)",
       {"xclip"}},
      {"XselHangsWithoutXclip",
       nullptr,
       {{"xsel", 0, kReadsThenHangs}},
       "short",
       kUnavailable,
       {"xsel"}},
      {"XselHangsAfterXclipFails",
       nullptr,
       {{"xclip", 1}, {"xsel", 0, kHangsBeforeReading}},
       "short",
       kUnavailable,
       {"xsel"}},
      {"BothHang",
       nullptr,
       {{"xclip", 0, kHangsBeforeReading}, {"xsel", 0, kReadsThenHangs}},
       "short",
       kUnavailable,
       {"xclip", "xsel"}},
      {"WlCopyHangs",
       "wayland-0",
       {{"wl-copy", 0, kReadsThenHangs}},
       "short",
       kUnavailable,
       {"wl-copy"}},
  };
}

class HungProgram : public ::testing::TestWithParam<HungCase> {};

TEST_P(HungProgram, IsCutOffWithinItsBoundAndLeavesNoProcessBehind) {
  const HungCase& c = GetParam();
  Programs programs;
  for (const auto& s : c.installed)
    programs.install(s.name, s.rc, s.snippet, s.mode);
  EnvScope wayland("WAYLAND_DISPLAY",
                   c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);

  const auto started = std::chrono::steady_clock::now();
  brinn::Result<void> result = brinn::copy_with_programs(c.text);
  const auto took = std::chrono::steady_clock::now() - started;

  if (c.error.empty()) {
    EXPECT_TRUE(result.ok()) << result.error();
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
  if (c.taker) {
    EXPECT_EQ(programs.input(c.taker), std::optional<std::string>(c.text));
  }
  // Each program has the bound once; starting them takes far less than the slack.
  EXPECT_LT(took, brinn::kProgramBound * static_cast<int>(c.hung.size()) + std::chrono::seconds(2));
  EXPECT_TRUE(no_child_left());
  // An empty result means each helper sleep recorded in the pids file is gone, taken down with its
  // program's group even though the program ignores TERM.
  for (const char* name : c.hung)
    EXPECT_EQ(left_behind(programs.dir() / (std::string(name) + ".pids")), "") << name;
}

// Test names come from each case's name, which is why the names are single CamelCase words: gtest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, HungProgram, ::testing::ValuesIn(hung_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
