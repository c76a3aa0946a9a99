// The cost of one save_settings against a bare write + fsync + rename of the same bytes,
// measured in the same run, interleaved, in a directory given as the first argument
// (default: a fresh one under /tmp). Prints medians and their ratio.
#include "settings/settings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool bare_save(const std::string& dir, const std::string& text) {
  std::string tmp = dir + "/bare.tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ::close(fd);
  return ok && ::rename(tmp.c_str(), (dir + "/bare.json").c_str()) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    char pattern[] = "/tmp/wenu-settings-bench-XXXXXX";
    if (!::mkdtemp(pattern))
      return 1;
    dir = pattern;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;

  wenu_window::Settings settings = wenu_window::Settings::defaults();
  settings.words = {"Wenu", "brinn"};
  settings.heard = {{"when you", "Wenu"}};
  const std::string text = wenu_window::settings_text(settings) + "\n";

  // Warm up both paths (directory creation, first file).
  if (!wenu_window::save_settings(settings, dir).ok() || !bare_save(dir, text)) {
    std::fprintf(stderr, "cannot write in %s\n", dir.c_str());
    return 1;
  }

  std::vector<double> save_us, bare_us;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    if (!wenu_window::save_settings(settings, dir).ok())
      return 1;
    auto t1 = Clock::now();
    if (!bare_save(dir, text))
      return 1;
    auto t2 = Clock::now();
    save_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    bare_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  double save = median(save_us), bare = median(bare_us);
  std::printf("directory:        %s\n", dir.c_str());
  std::printf("rounds:           %d (%zu bytes each)\n", rounds, text.size());
  std::printf("save_settings:    %.1f us (median)\n", save);
  std::printf("write+fsync+mv:   %.1f us (median)\n", bare);
  std::printf("ratio:            %.3f (target <= 1.2)\n", save / bare);
  if (argc <= 1) {
    ::unlink((dir + "/settings.json").c_str());
    ::unlink((dir + "/bare.json").c_str());
    ::rmdir(dir.c_str());
  }
  return 0;
}
