// One save_settings against a bare write + fsync + rename of the same bytes, in turns,
// in private directories.
//
//   build/dev/bin/wenu-bench-settings [--rounds=N]
#include "bench_dirs.h"
#include "bench_run.h"
#include "settings/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using namespace wenu_bench;

// Writes text to bare.tmp, fsyncs it, then renames it over bare.json, so the destination is
// replaced in one step; any failure ends the benchmark through fail.
void bare_save(const std::string& dir, const std::string& text) {
  const std::string tmp = dir + "/bare.tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    fail("cannot write " + tmp);
  // A short write counts as failure, and fsync runs only after a full write; the descriptor is
  // closed either way.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), (dir + "/bare.json").c_str()) != 0)
    fail("cannot save " + tmp);
}

int run(int argc, char** argv) {
  // Defaults to 300 rounds; this benchmark takes no sizes.
  const Options options = parse_options(argc, argv, 300, {});
  PrivateDirs dirs;
  const std::string dir = dirs.config() + "/wenu";
  wenu_settings::Settings settings = wenu_settings::Settings::defaults();
  settings.words = {"Wenu", "brinn"};
  settings.heard = {{"when you", "Wenu"}};
  // The bare side writes settings_text plus a trailing newline.
  const std::string text = wenu_settings::settings_text(settings) + "\n";
  // One untimed save first, so an unwritable directory fails before any timing starts.
  if (!wenu_settings::save_settings(settings, dir))
    fail("cannot write in " + dir);
  std::printf("save_settings against write + fsync + rename of the same %zu bytes, %d rounds\n",
              text.size(), options.rounds);
  print_header("operation", "save_settings", "bare");
  // interleave alternates the two operations each round; times[0] holds save_settings and times[1]
  // holds the bare save.
  const auto times = interleave(options.rounds, {[&] {
                                                   if (!wenu_settings::save_settings(settings, dir))
                                                     fail("save_settings failed");
                                                 },
                                                 [&] { bare_save(dir, text); }});
  // Printed in microseconds, since single saves are too short for milliseconds.
  print_pair("save", times[0], times[1], "us");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-settings", run, argc, argv);
}
