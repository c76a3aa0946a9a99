#include <brinn/deadline.h>
#include <brinn/fd.h>
#include <brinn/pipe.h>
#include <brinn/process.h>
#include <brinn/stand_ins.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using brinn::ChildProcess;
using brinn::ProcessGroup;
using brinn::SpawnSetup;
using brinn::UniqueFd;
using brinn::testing::no_child_left;

// Whether `pid` still runs (a zombie waiting for its parent counts as ended).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs `script` under sh with its standard output into a pipe.
struct Started {
  pid_t pid = -1;
  UniqueFd out;
};
std::optional<Started> start_shell(const std::string& script, ProcessGroup group) {
  std::optional<brinn::Pipe> pipe = brinn::make_pipe();
  if (!pipe)
    return std::nullopt;
  SpawnSetup setup(group);
  setup.dup_to(pipe->write.get(), 1);
  std::vector<std::string> args = {"sh", "-c", script};
  auto pid = setup.spawn(argv_of(args).data());
  if (!pid)
    return std::nullopt;
  return Started{*pid, std::move(pipe->read)};
}

// The first line the child wrote.
std::string first_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

TEST(ChildProcess, TheOwnerKillsTheChildOrItsGroupAndReapsIt) {
  struct Case {
    ProcessGroup group;
    bool helper_killed;
  };
  for (const Case& c : {Case{ProcessGroup::own, true}, Case{ProcessGroup::inherit, false}}) {
    SCOPED_TRACE(c.helper_killed ? "own group" : "inherited group");
    // The shell starts a helper, names it, and waits.
    auto started = start_shell("sleep 30 & echo $!; wait", c.group);
    ASSERT_TRUE(started);
    pid_t helper = 0;
    {
      ChildProcess child(started->pid, c.group);
      helper = std::stoi(first_line(started->out.get()));
      EXPECT_EQ(::getpgid(started->pid) == started->pid, c.group == ProcessGroup::own);
      EXPECT_EQ(child.wait_until(Clock::now() + std::chrono::milliseconds(20)).state,
                ChildProcess::State::running);
    }
    EXPECT_TRUE(no_child_left());
    if (c.helper_killed)
      EXPECT_TRUE(brinn::testing::process_ends(helper));
    else
      EXPECT_TRUE(running(helper));
    ::kill(helper, SIGKILL);
  }
}

TEST(ChildProcess, WaitsReportHowTheChildEnded) {
  // The child outlives the first look, so the wait has to sleep until it ends.
  std::vector<std::string> args = {"sh", "-c", "sleep 0.2; exit 3"};
  SpawnSetup setup;
  auto pid = setup.spawn(argv_of(args).data());
  ASSERT_TRUE(pid);
  ChildProcess child(*pid);
  ChildProcess::Wait ended = child.wait_until(Clock::now() + std::chrono::seconds(10));
  ASSERT_EQ(ended.state, ChildProcess::State::ended);
  EXPECT_TRUE(WIFEXITED(ended.status));
  EXPECT_EQ(WEXITSTATUS(ended.status), 3);
  ChildProcess::Wait again = child.wait();
  EXPECT_EQ(again.state, ChildProcess::State::failed);
  EXPECT_EQ(again.error, ECHILD);

  // A child reaped behind the owner's back fails its wait and is not killed later.
  args = {"true"};
  pid = setup.spawn(argv_of(args).data());
  ASSERT_TRUE(pid);
  ChildProcess other(*pid);
  ASSERT_EQ(::waitpid(*pid, nullptr, 0), *pid);
  ChildProcess::Wait gone = other.wait();
  EXPECT_EQ(gone.state, ChildProcess::State::failed);
  EXPECT_EQ(gone.error, ECHILD);
  EXPECT_TRUE(no_child_left());
}

TEST(LiveChildren, ListsRunningChildrenByCommandNameButNoZombieAndNoGrandchild) {
  // The shell starts a helper, names it, and waits.
  auto started = start_shell("sleep 30 & echo $!; wait", ProcessGroup::own);
  ASSERT_TRUE(started);
  ChildProcess child(started->pid, ProcessGroup::own);
  const pid_t helper = std::stoi(first_line(started->out.get()));
  EXPECT_EQ(brinn::testing::live_children("sh"), std::vector<pid_t>{started->pid});
  EXPECT_EQ(brinn::testing::live_children("s"), std::vector<pid_t>{started->pid});
  EXPECT_EQ(brinn::testing::live_children("sleep"), std::vector<pid_t>{}) << "a grandchild";
  EXPECT_EQ(brinn::testing::live_children("shell"), std::vector<pid_t>{});
  // Ended but not yet reaped: a zombie.
  ASSERT_EQ(::kill(started->pid, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(started->pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(brinn::testing::live_children("sh"), std::vector<pid_t>{});
  ::kill(helper, SIGKILL);
}

// A pid of 0 or below names no child. Run in a child of its own group, so a signal
// sent to "the caller's group" would end only that child and show in its status.
TEST(ChildProcess, RefusesPidsThatNameNoChild) {
  const pid_t tester = ::fork();
  ASSERT_GE(tester, 0);
  if (tester == 0) {
    ::setpgid(0, 0);
    std::vector<std::string> args = {"true"};
    SpawnSetup setup;
    auto other = setup.spawn(argv_of(args).data());
    if (!other)
      ::_exit(10);
    int failures = 0;
    for (pid_t pid : {0, -7}) {
      for (ProcessGroup group : {ProcessGroup::inherit, ProcessGroup::own}) {
        ChildProcess none(pid, group);
        ChildProcess::Wait waited = none.wait();
        ChildProcess::Wait until = none.wait_until(Clock::now() + std::chrono::seconds(5));
        failures += waited.state != ChildProcess::State::failed || waited.error != ECHILD;
        failures += until.state != ChildProcess::State::failed || until.error != ECHILD;
      }
    }
    // No wait above reaped the real child in passing.
    if (::waitpid(*other, nullptr, 0) != *other)
      ++failures;
    ::_exit(failures == 0 ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(tester, &status, 0), tester);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SpawnSetup, ChildStartsWithDefaultSignalsAndItsDescriptors) {
  // This process ignores the broken-pipe signal and blocks SIGUSR1; the child does neither.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);

  auto started =
      // exec: grep reads its own start-up state, not a shell caught mid-fork.
      start_shell("exec grep -E '^Sig(Ign|Blk):' /proc/self/status", ProcessGroup::inherit);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(started);
  ChildProcess child(started->pid);
  std::string blocked = first_line(started->out.get());
  std::string ignored = first_line(started->out.get());
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  ASSERT_TRUE(ignored.starts_with("SigIgn:\t")) << ignored;
  unsigned long long mask = std::stoull(ignored.substr(8), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u);
  EXPECT_EQ(child.wait().state, ChildProcess::State::ended);
}

TEST(SpawnSetup, NothingStartsWhenTheProgramOrASetUpStepFails) {
  std::vector<std::string> missing = {"brinn-base-no-such-program"};
  SpawnSetup setup;
  EXPECT_FALSE(setup.spawn(argv_of(missing).data()));

  std::vector<std::string> args = {"true"};
  SpawnSetup bad;
  bad.dup_to(-5, 0);
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(bad.spawn(argv_of(args).data()));
  EXPECT_TRUE(no_child_left());
}

TEST(MillisUntil, RoundsUpAndStopsAtZero) {
  const auto now = Clock::now();
  EXPECT_EQ(brinn::millis_until(now - std::chrono::seconds(1)), 0);
  EXPECT_EQ(brinn::millis_until(now), 0);
  int left = brinn::millis_until(Clock::now() + std::chrono::milliseconds(200));
  EXPECT_GE(left, 1);
  EXPECT_LE(left, 201);
  EXPECT_EQ(brinn::millis_until(Clock::now() + std::chrono::hours(24 * 365)), INT_MAX);
}

}  // namespace
