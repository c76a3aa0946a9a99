// settings.json is always one whole record: writers killed mid-save, and writers racing.
#include "settings/settings.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace wenu_settings {
namespace {

// Two records of different lengths, so a torn mix of them cannot read as either.
Settings record_a() {
  Settings s = Settings::defaults();
  s.words.assign(200, "alpha");
  return s;
}
Settings record_b() {
  Settings s = Settings::defaults();
  s.muted = true;
  s.heard.assign(50, HeardEntry{"b", std::string(100, 'b')});
  return s;
}

// A child that saves one record, or the two in turn, until it is killed or has saved `rounds`
// times.
pid_t spawn_saver(const std::string& dir, int which, int rounds) {
  pid_t pid = ::fork();
  if (pid != 0)
    return pid;
  const Settings a = record_a(), b = record_b();
  for (int i = 0; rounds == 0 || i < rounds; ++i) {
    const Settings& s = which == 0 ? (i % 2 ? b : a) : (which == 1 ? a : b);
    if (!save_settings(s, dir).ok())
      ::_exit(1);
  }
  ::_exit(0);
}

// The file reads as exactly one of the two records.
::testing::AssertionResult whole(const std::string& dir) {
  std::string text = wenu_test::read_text(dir + "/settings.json");
  std::optional<Settings> s = parse_settings(text);
  if (s && (*s == record_a() || *s == record_b()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "torn settings.json of " << text.size() << " bytes";
}

TEST(CrashSafety, AKilledWriterLeavesTheOldOrTheNewRecord) {
  wenu_test::TempDir tmp;
  ASSERT_TRUE(save_settings(record_a(), tmp.path()).ok());
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_us(0, 20000);
  for (int round = 0; round < 60; ++round) {
    pid_t child = spawn_saver(tmp.path(), 0, 0);
    ASSERT_GT(child, 0);
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";
    ASSERT_TRUE(whole(tmp.path())) << "round " << round;
  }
}

TEST(CrashSafety, TwoWritersAtOnceNeverTearTheFile) {
  wenu_test::TempDir tmp;
  ASSERT_TRUE(save_settings(record_a(), tmp.path()).ok());
  pid_t one = spawn_saver(tmp.path(), 1, 300);
  pid_t two = spawn_saver(tmp.path(), 2, 300);
  ASSERT_GT(one, 0);
  ASSERT_GT(two, 0);
  int checks = 0;
  for (int alive = 2; alive > 0;) {
    ASSERT_TRUE(whole(tmp.path())) << "check " << checks;
    ++checks;
    int status = 0;
    pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done > 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      --alive;
    }
  }
  EXPECT_TRUE(whole(tmp.path()));
}

}  // namespace
}  // namespace wenu_settings
