/*
 * Tests make_dirs. It builds every missing level with the given mode and accepts a directory that
 * already exists. It returns the errno of the step that failed.
 */
#include <brinn/make_dirs.h>
#include <brinn/temp_dir.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(MakeDirs, MakesEveryMissingLevelWithTheModeAndAcceptsWhatExists) {
  brinn::testing::TempDir dir;
  // With umask 0 the requested 0750 shows up unchanged; the old mask is restored before any
  // expectation runs.
  const mode_t old_mask = ::umask(0);
  // The trailing slash is accepted. The second call with 0700 finds everything in place and leaves
  // every level at 0750.
  const int made = brinn::make_dirs((dir / "a/b/c/").c_str(), 0750);
  const int again = brinn::make_dirs((dir / "a/b/c").c_str(), 0700);
  ::umask(old_mask);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(again, 0);
  for (const char* level : {"a", "a/b", "a/b/c"})
    EXPECT_EQ(mode_of(dir / level), 0750u) << level;
}

TEST(MakeDirs, FailsWithTheErrorOfTheStepThatFailed) {
  brinn::testing::TempDir dir;
  std::ofstream(dir / "file") << "keep";
  struct Case {
    std::string path;
    int error;
  };
  // A file where the directory should go gives EEXIST, a path through a file ENOTDIR, and an empty
  // path ENOENT.
  for (const Case& c : {Case{(dir / "file").string(), EEXIST},
                        Case{(dir / "file/sub").string(), ENOTDIR}, Case{"", ENOENT}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(brinn::make_dirs(c.path.c_str(), 0700), c.error);
  }
}

}  // namespace
