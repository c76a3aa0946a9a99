// A save never destroys a settings file it could not read: such a file is kept aside first.
#include "settings/settings.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wenu_settings {
namespace {

// Names in `dir` that begin with the kept-aside prefix, sorted.
std::vector<std::string> kept_files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind(kUnreadablePrefix, 0) == 0)
        names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string stamp(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

struct KeepCase {
  const char* name;
  std::string old_text;
  bool kept;
};

TEST(KeepAside, KeepsOnlyFilesThatDoNotReadAsSettings) {
  std::vector<KeepCase> cases = {
      {"malformed", R"({"muted": tru)", true},
      {"wrong type", R"({"muted": "yes", "words": ["mine"]})", true},
      {"byte-order mark", "\xEF\xBB\xBF{}", true},
      {"invalid UTF-8", "{\"mic\": \"\xFF\"}", true},
      {"readable", R"({"muted": true})", false},
      {"readable with unknown keys", R"({"later": {"a": 1}, "muted": true})", false},
      {"unknown keys with a huge number and a lone surrogate",
       R"({"x": 1e309, "\ud800": ["\udc00"], "muted": true})", false},
      {"lone surrogate in a known text", R"({"pill": "\ud800", "muted": true})", false},
      {"empty", "", false},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    wenu_test::TempDir tmp;
    {
      std::ofstream out(tmp / "settings.json", std::ios::binary);
      out << c.old_text;
    }
    ::chmod((tmp / "settings.json").c_str(), 0644);
    Settings s = load_settings(tmp.path());
    s.submits = true;
    ASSERT_TRUE(save_settings(s, tmp.path()).ok());
    EXPECT_EQ(load_settings(tmp.path()), s);

    std::vector<std::string> kept = kept_files(tmp.path());
    if (!c.kept) {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    std::string path = tmp / kept[0];
    EXPECT_EQ(wenu_test::read_text(path), c.old_text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The name tells when: the UTC time stamp follows the prefix.
    std::string when = kept[0].substr(kUnreadablePrefix.size());
    EXPECT_EQ(when.size(), 16u) << when;
    EXPECT_EQ(when.back(), 'Z');
  }
}

TEST(KeepAside, NeverReplacesAnEarlierKeptFile) {
  wenu_test::TempDir tmp;
  // Occupy the names of this second and the next two: the save must pick a fresh one.
  std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (std::time_t t = now; t <= now + 2; ++t) {
    std::string name = std::string(kUnreadablePrefix) + stamp(t);
    std::ofstream(tmp / name) << "earlier " << name;
    taken.push_back(name);
  }
  for (const char* text : {"first {", "second {"}) {
    std::ofstream(tmp / "settings.json") << text;
    ASSERT_TRUE(save_settings(Settings::defaults(), tmp.path()).ok());
  }
  for (const std::string& name : taken)
    EXPECT_EQ(wenu_test::read_text(tmp / name), "earlier " + name);
  std::vector<std::string> kept = kept_files(tmp.path());
  ASSERT_EQ(kept.size(), taken.size() + 2);
  std::vector<std::string> contents;
  for (const std::string& name : kept)
    contents.push_back(wenu_test::read_text(tmp / name));
  EXPECT_EQ(std::count(contents.begin(), contents.end(), "first {"), 1);
  EXPECT_EQ(std::count(contents.begin(), contents.end(), "second {"), 1);
}

// When the copy cannot be written, the save fails with the copy's own error, leaves no partial
// copy and does not replace the unreadable file. A file size limit makes the copy fail.
TEST(KeepAside, AFailedCopyStopsTheSave) {
  wenu_test::TempDir tmp;
  const std::string old_text = "not settings " + std::string(4000, 'x');
  std::ofstream(tmp / "settings.json") << old_text;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(3);
    brinn::Result<void> saved = save_settings(Settings::defaults(), tmp.path());
    ::_exit(!saved.ok() && saved.error() == "File too large (os error 27)" ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(wenu_test::read_text(tmp / "settings.json"), old_text);
  EXPECT_TRUE(kept_files(tmp.path()).empty());
}

// What is not a regular file holds nothing to keep, and the save replaces it.
TEST(KeepAside, ReplacesAFifoOrDeviceLink) {
  for (std::string kind : {"fifo", "device link"}) {
    SCOPED_TRACE(kind);
    wenu_test::TempDir tmp;
    std::string target = tmp / "settings.json";
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/zero", target.c_str()), 0);
    }
    ASSERT_TRUE(save_settings(Settings::defaults(), tmp.path()).ok());
    EXPECT_EQ(load_settings(tmp.path()), Settings::defaults());
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(kept_files(tmp.path()).empty());
  }
}

// A file the saving user may not read is kept by a second name, not lost, also when another
// user owns it (then no hard link to it may be made). Root reads everything, so then the save
// runs in a child process as another user.
TEST(KeepAside, KeepsAFileThatCannotBeOpened) {
  struct OwnerCase {
    const char* name;
    bool owned_by_saver;
  };
  for (OwnerCase c : {OwnerCase{"owned by the saver", true}, OwnerCase{"owned by root", false}}) {
    SCOPED_TRACE(c.name);
    uid_t user = ::geteuid();
    if (!c.owned_by_saver && user != 0)
      GTEST_SKIP() << "needs root to give the file to another user";
    wenu_test::TempDir tmp;
    std::string config = tmp / "config";
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    std::ofstream(config + "/settings.json") << R"({"muted": true})";
    ASSERT_EQ(::chmod((config + "/settings.json").c_str(), 0), 0);

    if (user == 0) {
      user = 65534;
      ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
      ASSERT_EQ(::chown(config.c_str(), user, user), 0);
      if (c.owned_by_saver) {
        ASSERT_EQ(::chown((config + "/settings.json").c_str(), user, user), 0);
      }
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0))
        ::_exit(3);
      if (load_settings(config) != Settings::defaults())
        ::_exit(4);
      ::_exit(save_settings(Settings::defaults(), config).ok() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::vector<std::string> kept = kept_files(config);
    ASSERT_EQ(kept.size(), 1u);
    ::chmod((config + "/" + kept[0]).c_str(), 0600);
    EXPECT_EQ(wenu_test::read_text(config + "/" + kept[0]), R"({"muted": true})");
    EXPECT_EQ(load_settings(config), Settings::defaults());
  }
}

}  // namespace
}  // namespace wenu_settings
