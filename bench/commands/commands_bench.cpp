// Prints what one `settings` and one `act` command cost, next to the sum of their
// parts measured alone in the same run: settings load, engine status request and
// the microphone list (two pactl runs); settings load, save and reload request.
//
// Runs against a stand-in engine on a real Unix socket and a stand-in pactl first
// on PATH, in a private temporary directory. Usage: wenu-bench-commands [ROUNDS]

#include "page/app_state.h"
#include "page/dispatch.h"
#include "page/settings_page.h"
#include "settings/settings.h"
#include "shell/invoke.h"
#include "tests/support/test_engine.h"

#include <brinn/audio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  std::string name;
  std::vector<double> micros;
  double median() const {
    std::vector<double> v = micros;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double mean() const {
    double sum = 0;
    for (double m : micros)
      sum += m;
    return micros.empty() ? 0 : sum / double(micros.size());
  }
};

Figure measure(std::string name, int rounds, const std::function<void()>& body) {
  Figure f{std::move(name), {}};
  body();  // warm-up
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    body();
    f.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return f;
}

void print(const Figure& f) {
  std::printf("  %-34s median %9.1f us   mean %9.1f us\n", f.name.c_str(), f.median(), f.mean());
}

void compare(const char* title, const Figure& whole, const std::vector<Figure>& parts) {
  std::printf("%s\n", title);
  print(whole);
  double median_sum = 0, mean_sum = 0;
  for (const Figure& p : parts) {
    print(p);
    median_sum += p.median();
    mean_sum += p.mean();
  }
  std::printf("  %-34s median %9.1f us   mean %9.1f us\n", "sum of the parts", median_sum,
              mean_sum);
  std::printf("  %-34s median %9.1f us   mean %9.1f us\n\n", "whole minus parts",
              whole.median() - median_sum, whole.mean() - mean_sum);
}

bool call(const wenu_shell::StateManager& states, const std::string& command,
          const std::string& args) {
  bool ok = false;
  wenu_shell::Invoke invoke(command, wenu_shell::CallArgs{args, false}, &states, nullptr,
                            [&](bool reply_ok, std::string) { ok = reply_ok; });
  return wenu_window::dispatch_command(invoke) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  wenu_test::TempDir temp;
  const std::string bin = temp / "bin";
  ::mkdir(bin.c_str(), 0700);
  {
    std::ofstream pactl(bin + "/pactl");
    pactl << "#!/bin/sh\n"
             "case \"$*\" in\n"
             "  'list short sources')\n"
             "    printf '1\\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\\tPipeWire\\t"
             "s32le 2ch 48000Hz\\tIDLE\\n'\n"
             "    printf '2\\talsa_input.pci-0000_00_1f.3.analog-stereo\\tPipeWire\\t"
             "s32le 2ch 48000Hz\\tSUSPENDED\\n'\n"
             "    printf '3\\talsa_input.usb-Blue_Yeti-00.analog-stereo\\tPipeWire\\t"
             "s16le 2ch 48000Hz\\tRUNNING\\n' ;;\n"
             "  get-default-source) echo alsa_input.usb-Blue_Yeti-00.analog-stereo ;;\n"
             "  *) exit 1 ;;\n"
             "esac\n";
  }
  ::chmod((bin + "/pactl").c_str(), 0755);
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (temp / "state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (temp / "run").c_str(), 1);

  wenu_window::AppState app{brinn::AppDirs::make("Wenu"), brinn::Words::load("wenu", "en")};
  ::mkdir((temp / "run").c_str(), 0700);
  ::mkdir(app.dirs.runtime.c_str(), 0700);
  auto engine = wenu_test::TestEngine::start(app.dirs.runtime + "/wenu.sock");
  if (!engine) {
    std::fprintf(stderr, "test engine: %s\n", engine.error().c_str());
    return 1;
  }
  (*engine)->set_reply(wenu_test::EngineReply::line(
      "{\"ok\":true,\"phase\":\"idle\",\"model\":\"ready\",\"hotkey_backend\":\"linux-x11\"}"));
  if (!wenu_window::save_settings(wenu_window::Settings::defaults(), app.dirs.config)) {
    std::fprintf(stderr, "cannot write the settings file\n");
    return 1;
  }
  wenu_shell::StateManager states;
  states.manage(app);
  const wenu_window::AppState& state = *states.get<wenu_window::AppState>();

  if (!call(states, "settings", "{}") || !call(states, "act", "{\"action\":\"toggle:muted\"}") ||
      brinn::list_microphones().size() != 2) {
    std::fprintf(stderr, "the commands do not work in this set-up\n");
    return 1;
  }

  std::printf("%d rounds each, after one warm-up\n\n", rounds);
  Figure settings_whole =
      measure("settings command", rounds, [&] { call(states, "settings", "{}"); });
  Figure load = measure("load_settings", rounds,
                        [&] { (void)wenu_window::load_settings(state.dirs.config); });
  Figure status = measure("engine_request(status)", rounds, [&] {
    (void)wenu_window::engine_request(state.dirs.runtime, wenu_window::EngineCommand::status);
  });
  Figure mics =
      measure("list_microphones (2 pactl runs)", rounds, [&] { (void)brinn::list_microphones(); });
  compare("settings", settings_whole, {load, status, mics});

  Figure act_whole = measure("act toggle:muted", rounds,
                             [&] { call(states, "act", "{\"action\":\"toggle:muted\"}"); });
  const wenu_window::Settings current = wenu_window::load_settings(state.dirs.config);
  Figure save = measure("save_settings", rounds,
                        [&] { (void)wenu_window::save_settings(current, state.dirs.config); });
  Figure reload = measure("engine_request(reload)", rounds, [&] {
    (void)wenu_window::engine_request(state.dirs.runtime, wenu_window::EngineCommand::reload);
  });
  compare("act", act_whole, {load, save, reload});
  return 0;
}
