// list_microphones against a stand-in `pactl` script put first on PATH.
#include <brinn/audio.h>
#include <brinn/stand_ins.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brinn::Microphone;
using Mics = std::vector<Microphone>;
using brinn::testing::no_child_left;
using brinn::testing::process_ends;

// The stand-in logs each call's arguments, runs an optional snippet, prints the
// file <run>.out and exits with the status in <run>.rc (0 when absent).
constexpr const char* kStandIn = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
here=$(dirname "$0")
printf '%s|' "$@" >> "$here/calls"
echo >> "$here/calls"
case "$1" in
  list) run=sources ;;
  get-default-source) run=default ;;
  *) exit 64 ;;
esac
[ -f "$here/$run.sh" ] && . "$here/$run.sh"
[ -f "$here/$run.out" ] && cat "$here/$run.out"
[ -f "$here/$run.rc" ] && exit "$(cat "$here/$run.rc")"
exit 0
)sh";

// A missing file reads as an empty string, which calls() and the helper.pid check depend on.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The script resets PATH to the system directories, so its own cat, dirname and sleep do not
// depend on the PATH the test gives it.
class Pactl : public ::testing::Test {
 protected:
  void install(mode_t mode = 0755) { stand_ins_.install("pactl", kStandIn, mode); }
  // The script sources <run>.sh before printing <run>.out, so a snippet can add output, hang or
  // kill the shell. set_run never deletes an earlier snippet, so tests that vary snippets remove
  // them first.
  void set_run(const std::string& run, const std::string& out, int rc = 0,
               const std::string& snippet = "") {
    write_file(dir_ / (run + ".out"), out);
    write_file(dir_ / (run + ".rc"), std::to_string(rc));
    if (!snippet.empty())
      write_file(dir_ / (run + ".sh"), snippet + "\n");
  }
  // The file has one line per pactl call, with each argument followed by '|'.
  std::string calls() { return read_file(dir_ / "calls"); }

  brinn::testing::StandInPath stand_ins_{brinn::testing::PathUse::only, "brinn-audio"};
  // It is declared after stand_ins_, so it is initialized after the object it refers into.
  const fs::path& dir_ = stand_ins_.dir();
};

struct ParseCase {
  const char* what;
  std::string sources;
  Mics expected;
};

TEST_F(Pactl, ReadsTheSourceLines) {
  const std::string bad = "\xEF\xBF\xBD";
  const std::vector<ParseCase> cases = {
      {"a pactl line",
       "47\talsa_input.pci-0000_00_1f.3.analog-stereo\tPipeWire\ts32le 2ch 48000Hz\tSUSPENDED\n",
       {{"alsa_input.pci-0000_00_1f.3.analog-stereo", "analog stereo"}}},
      {"monitors skipped, case kept",
       "1\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tx\n"
       "2\t.monitor\tx\n"
       "3\tcard.Monitor\tx\n"
       "4\tusb.mic.monitor \tx\n",
       {{"card.Monitor", "Monitor"}}},
      {"no dot, trailing dot, nothing else changed",
       "1\tmic_one\n2\tname.\n3\tA--b__C.x-Y_z  w\n",
       {{"mic_one", "mic one"}, {"name.", ""}, {"A--b__C.x-Y_z  w", "x Y z  w"}}},
      {"white space trimmed, empty columns skipped",
       "1\t  spaced.name \tx\n2\t   \tx\n3\t\tx\n4\t\xC2\xA0uni\xE3\x80\x80\tx\n5\t\xC2\x85\n",
       {{"spaced.name", "name"}, {"uni", "uni"}}},
      {"CRLF lines and a last line without a line end",
       "1\tfirst.a\r\n\r\n\n2\tsecond.b\r\n3\tthird.c",
       {{"first.a", "a"}, {"second.b", "b"}, {"third.c", "c"}}},
      {"one column skipped, one tab takes the rest",
       "nocolumn\n\n5\tonly-one-tab\n",
       {{"only-one-tab", "only one tab"}}},
      {"shared descriptions both listed",
       "1\tcard1.mic\tx\n2\tcard2.mic\tx\n",
       {{"card1.mic", "mic"}, {"card2.mic", "mic"}}},
      {"ill-formed UTF-8 replaced",
       "6\tbad\xFF.x\xC3\tx\n7\t\xF0\x80\x80z\n",
       {{"bad" + bad + ".x" + bad, "x" + bad}, {bad + bad + bad + "z", bad + bad + bad + "z"}}},
      {"nothing listed", "", {}},
  };
  install();
  // The default run fails with status 1, so each list comes back in parsed order and only parsing
  // is tested.
  set_run("default", "", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rewritten for each case, and the script reads it afresh on every call.
    set_run("sources", c.sources);
    EXPECT_EQ(brinn::list_microphones(), c.expected);
    EXPECT_TRUE(no_child_left());
  }
}

struct DefaultCase {
  const char* what;
  std::string output;
  int rc;
  Mics expected;
};

// The source list includes card.a.monitor, which is dropped, so every expected list has three
// entries and a monitor default never matches. Matching is exact and case sensitive once the
// default's output is trimmed.
TEST_F(Pactl, PutsTheDefaultSourceFirst) {
  const Microphone a{"card.a", "a"}, b{"card.b", "b"}, c{"card.c", "c"};
  const std::vector<DefaultCase> cases = {
      {"default is the third", "card.c\n", 0, {c, a, b}},
      {"default is the second, white space around", " \t card.b \r\n", 0, {b, a, c}},
      {"default is a monitor", "card.a.monitor\n", 0, {a, b, c}},
      {"default not listed", "card.d\n", 0, {a, b, c}},
      {"default differs in case", "CARD.C\n", 0, {a, b, c}},
      {"empty line", "\n", 0, {a, b, c}},
      {"only white space", " \t\xE3\x80\x80\n", 0, {a, b, c}},
      {"second run fails", "card.c\n", 1, {a, b, c}},
  };
  install();
  set_run("sources", "1\tcard.a\tx\n2\tcard.a.monitor\tx\n3\tcard.b\tx\n4\tcard.c\tx\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_run("default", c.output, c.rc);
    EXPECT_EQ(brinn::list_microphones(), c.expected);
    EXPECT_TRUE(no_child_left());
  }
}

TEST_F(Pactl, RunsTwiceWithTheRightArgumentsAndSurroundings) {
  install();
  set_run("sources", "1\tcard.a\tx\n");
  // The snippet runs inside the default run and records, one per line, what stdin points to, the
  // inherited variable, and the ignored-signal mask from /proc.
  set_run("default", "card.a\n", 0,
          "readlink /proc/$$/fd/0 >> \"$here/seen\"\n"
          "echo \"$BRINN_AUDIO_PROBE\" >> \"$here/seen\"\n"
          "grep '^SigIgn:' /proc/$$/status | cut -f2 >> \"$here/seen\"");
  Mics mics;
  {
    brinn::testing::EnvScope probe("BRINN_AUDIO_PROBE", "inherited");
    // SIGPIPE is ignored in the test process during the call, so the check below shows whether the
    // spawned child still starts with it ignored.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    mics = brinn::list_microphones();
    ::sigaction(SIGPIPE, &saved, nullptr);
  }

  EXPECT_EQ(mics, (Mics{{"card.a", "a"}}));
  // There are exactly two calls: the listing first and the default second.
  EXPECT_EQ(calls(), "list|short|sources|\nget-default-source|\n");
  std::istringstream seen(read_file(dir_ / "seen"));
  std::string stdin_target, probe, ignored;
  std::getline(seen, stdin_target);
  std::getline(seen, probe);
  std::getline(seen, ignored);
  EXPECT_EQ(stdin_target, "/dev/null");
  EXPECT_EQ(probe, "inherited");
  ASSERT_FALSE(ignored.empty());
  // SigIgn is a hexadecimal mask in which bit n - 1 is set when signal n is ignored.
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
      << "the child must start with the broken-pipe signal at its default action";
}

struct FailureCase {
  const char* what;
  bool installed;
  mode_t mode;
  int rc;
  std::string snippet;
  std::string expected_calls;
};

// The cases depend on their order, since nothing is installed before the first case and later
// cases reinstall with their own mode. A failed first run stops before the default run, and calls
// stays empty when the script never started.
TEST_F(Pactl, AFailedFirstRunGivesNothing) {
  const std::vector<FailureCase> cases = {
      {"not installed", false, 0755, 0, "", ""},
      {"not executable", true, 0644, 0, "", ""},
      {"exit status 1", true, 0755, 1, "", "list|short|sources|\n"},
      {"exit status 255", true, 0755, 255, "", "list|short|sources|\n"},
      {"killed by a signal", true, 0755, 0, "cat \"$here/sources.out\"; kill -9 $$",
       "list|short|sources|\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These files are cleared for each case, so calls shows only this case's runs and an earlier
    // kill snippet cannot carry into a case without one.
    fs::remove(dir_ / "calls");
    fs::remove(dir_ / "sources.sh");
    if (c.installed)
      install(c.mode);
    // In the signal case the script prints its full output before killing itself, so the empty
    // result comes from the way it ended, not from missing output.
    set_run("sources", "1\tcard.a\tx\n", c.rc, c.snippet);
    set_run("default", "card.a\n");
    EXPECT_EQ(brinn::list_microphones(), Mics{});
    EXPECT_EQ(calls(), c.expected_calls);
    EXPECT_TRUE(no_child_left());
  }
}

// About 3000 × 409 bytes plus 1 MiB go to stderr, interleaved with roughly 100 KB of listing on
// stdout. A reader that left either pipe undrained would stall the script until the deadline.
TEST_F(Pactl, DrainsAChattyChild) {
  // Far more than a pipe holds, on both outputs, interleaved.
  install();
  set_run("sources", "", 0,
          "i=0\nwhile [ $i -lt 3000 ]; do\n"
          "  printf '%s\\tcard%s.source-%s\\tdriver\\n' $i $i $i\n"
          "  printf 'warning %0400d\\n' $i >&2\n"
          "  i=$((i+1))\ndone\n"
          "head -c 1048576 /dev/zero >&2");
  // The default run also floods stderr, and its output names the last listed source.
  set_run("default", "card2999.source-2999\n", 0, "head -c 1048576 /dev/zero >&2");
  Mics mics = brinn::list_microphones();
  ASSERT_EQ(mics.size(), 3000u);
  // Moving the default to the front shifts the listed order by one, so index 1 is card0 and the
  // last entry is card2998; "card2999.source-2999" is described as "source 2999".
  EXPECT_EQ(mics[0], (Microphone{"card2999.source-2999", "source 2999"}));
  EXPECT_EQ(mics[1], (Microphone{"card0.source-0", "source 0"}));
  EXPECT_EQ(mics[2999], (Microphone{"card2998.source-2998", "source 2998"}));
  EXPECT_TRUE(no_child_left());
}

struct HangCase {
  const char* what;
  std::string sources_snippet;
  std::string default_snippet;
  Mics expected;
};

// The hang script backgrounds sleep, records its pid and waits, so the run can only end at the
// two-second bound. The second case closes both outputs first, so reading ends and the bound is
// reached while waiting for the child instead.
TEST_F(Pactl, AHangingRunIsCutOffAndLeavesNothingBehind) {
  // The helper `sleep` holds the outputs open: it must go with the killed child.
  const std::string hang = "sleep 60 &\necho $! > \"$here/helper.pid\"\nwait\nexit 0";
  const std::vector<HangCase> cases = {
      {"first run hangs", hang, "", {}},
      {"first run closes its outputs, then hangs", "exec >&- 2>&-\nexec sleep 60", "", {}},
      {"second run hangs", "", hang, {{"card.a", "a"}, {"card.b", "b"}}},
  };
  install();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These files are removed for each case, so a pid from an earlier case is not checked again
    // and no snippet carries over.
    fs::remove(dir_ / "helper.pid");
    fs::remove(dir_ / "sources.sh");
    fs::remove(dir_ / "default.sh");
    set_run("sources", "1\tcard.a\tx\n2\tcard.b\tx\n", 0, c.sources_snippet);
    // The default run would move card.b first, but the hang in the third case stops that, so that
    // case expects the parsed order.
    set_run("default", "card.b\n", 0, c.default_snippet);
    EXPECT_EQ(brinn::list_microphones(), c.expected);
    EXPECT_TRUE(no_child_left());
    std::string helper = read_file(dir_ / "helper.pid");
    while (!helper.empty() && helper.back() == '\n') {
      helper.pop_back();
    }
    // Only cases that run the hang script record a pid, and only those check the helper.
    if (!helper.empty()) {
      EXPECT_TRUE(process_ends(std::stoi(helper))) << "helper " << helper;
    }
  }
}

}  // namespace
