// Erasing on a nearly full file system: all or nothing, whatever step runs out of
// space. Each case runs in a child process with a private mount namespace and a
// small tmpfs of its own, so no mount outlives it.
#include <brinn/pipe.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wenu/history.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "test_support.h"

namespace {

using wenu::History;
using wenu_test::Dictation;
using wenu_test::EngineDb;
using wenu_test::TempDir;
namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

constexpr int kRows = 1500;

std::vector<Dictation> old_rows() {
  std::vector<Dictation> all;
  for (int k = 0; k < kRows; ++k) {
    all.push_back({"oldword entry " + std::to_string(k) + " " + std::string(200, 'q'),
                   "Editor " + std::to_string(k % 5)});
  }
  return all;
}

std::uint64_t free_bytes(const fs::path& dir) {
  struct statvfs info {};
  if (::statvfs(dir.c_str(), &info) != 0)
    throw std::runtime_error("statvfs failed");
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Writes zeros to `path` until at most `keep` bytes are free on its file system.
void fill_leaving(const fs::path& path, std::uint64_t keep) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("filler open failed");
  const std::string block(4096, '\0');
  while (free_bytes(path.parent_path()) > keep) {
    if (::write(fd, block.data(), block.size()) <= 0)
      break;
  }
  ::close(fd);
}

std::vector<std::string> schema_names(EngineDb& engine) {
  std::vector<std::string> names;
  for (const char* name : {"dictations", "dictations_fts", "dictations_indexed"}) {
    if (engine.count(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + name +
                     "'") == 1) {
      names.push_back(name);
    }
  }
  return names;
}

Ids search(const fs::path& path, const std::string& query) {
  History history(path);
  auto reader = history.reader();
  if (!reader.ok() || !reader->has_value())
    throw std::runtime_error("no reader");
  return (*reader)->search(query);
}

// One erase with `keep` bytes free, then the checks once the space is back:
// "erased", "kept: <error>", or "FAIL: <why>". A running engine keeps its
// connection (and with it the log and its index) open across the erase; a stopped
// one leaves the store to create them.
std::string erase_and_check(const fs::path& mount, std::uint64_t keep, bool engine_running) {
  const fs::path path = mount / "History.sqlite";
  auto running = std::make_unique<EngineDb>(path);
  running->insert_all(old_rows());
  if (!engine_running)
    running.reset();
  fill_leaving(mount / "filler", keep);

  brinn::Result<void> erased;
  {
    History history(path);
    erased = history.erase_all();
  }
  fs::remove(mount / "filler");
  if (!running)
    running = std::make_unique<EngineDb>(path);
  EngineDb& engine = *running;

  const std::vector<std::string> all_three = {"dictations", "dictations_fts", "dictations_indexed"};
  if (schema_names(engine) != all_three)
    return "FAIL: the schema is not whole";
  if (engine.text("PRAGMA integrity_check") != "ok")
    return "FAIL: integrity check";
  const std::int64_t rows = engine.count("SELECT count(*) FROM dictations");
  const std::int64_t added = engine.insert({"marker after erase", "Mail"});
  engine.exec("INSERT INTO dictations_fts(dictations_fts) VALUES ('integrity-check')");
  if (search(path, "marker") != Ids{added})
    return "FAIL: the engine's new row is not found";
  const std::size_t found_old = search(path, "oldword").size();
  if (erased.ok()) {
    if (rows != 0 || added != 1 || found_old != 0)
      return "FAIL: erase reported success but rows remain";
    return "erased";
  }
  if (rows != kRows || found_old != static_cast<std::size_t>(kRows))
    return "FAIL: a failed erase lost rows: " + std::to_string(rows) + " rows, " +
           std::to_string(found_old) + " found";
  if (erased.error().empty())
    return "FAIL: no error text";
  return "kept: " + erased.error();
}

// Runs erase_and_check in a child with its own mount namespace and tmpfs at `dir`;
// "skip: <why>" when mounting is not allowed here.
std::string in_private_tmpfs(const fs::path& dir, std::uint64_t keep, bool engine_running) {
  std::optional<brinn::Pipe> out = brinn::make_pipe();
  if (!out)
    return "FAIL: pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    out->read.reset();
    std::string result;
    if (::unshare(CLONE_NEWNS) != 0) {
      result = std::string("skip: unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      result = std::string("skip: private mounts: ") + std::strerror(errno);
    } else if (::mount("wenu-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=6m,mode=0700") != 0) {
      result = std::string("skip: mount tmpfs: ") + std::strerror(errno);
    } else {
      try {
        result = erase_and_check(dir, keep, engine_running);
      } catch (const std::exception& e) {
        result = std::string("FAIL: ") + e.what();
      }
      ::umount2(dir.c_str(), MNT_DETACH);
    }
    (void)!::write(out->write.get(), result.data(), result.size());
    ::_exit(0);
  }
  out->write.reset();
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(out->read.get(), buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  out->read.reset();
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status))
    return "FAIL: the child died with signal " + std::to_string(WTERMSIG(status));
  return result;
}

TEST(EraseOnAFullDisk, IsAllOrNothingAtEveryFreeSpace) {
  struct Case {
    std::uint64_t free_kib;
    bool engine_running;
  };
  const std::vector<Case> cases = {
      {0, true},    {16, true},   {48, true},    {80, true},   {112, true}, {144, true},
      {180, true},  {256, true},  {384, true},   {448, true},  {480, true}, {496, true},
      {512, true},  {640, true},  {1024, true},  {4096, true}, {0, false},  {16, false},
      {112, false}, {480, false}, {4096, false},
  };
  std::map<std::string, int> outcomes;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free_kib) + " KiB free, engine " +
                 (c.engine_running ? "running" : "stopped"));
    TempDir dir;
    const std::string result = in_private_tmpfs(dir.path(), c.free_kib * 1024, c.engine_running);
    if (result.starts_with("skip: ")) {
      GTEST_SKIP() << "mounting a tmpfs is not allowed here (" << result.substr(6) << ")";
    }
    EXPECT_FALSE(result.starts_with("FAIL")) << result;
    outcomes[result.substr(0, result.find(':'))] += 1;
    if (c.free_kib == 4096) {
      EXPECT_EQ(result, "erased");
    }
  }
  // Both ends are reached: erases that run out of space, and erases that finish.
  EXPECT_GT(outcomes["kept"], 0);
  EXPECT_GT(outcomes["erased"], 0);
}

}  // namespace
