// One `settings` and one `act` command through the page's dispatch, against the same
// work done directly: the settings file read and parsed, the engine requests over
// its socket, the two pactl runs (settings); the file read, written, synced and
// renamed, and the reload request (act). Run in turns against a stand-in engine on a
// real Unix socket and a stand-in pactl first on PATH, in private directories.
//
//   build/dev/bin/wenu-bench-commands [--rounds=N]
#include "bench_dirs.h"
#include "bench_run.h"
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "settings/settings.h"
#include "shell/invoke.h"
#include "tests/support/test_engine.h"

#include <brinn/audio.h>
#include <brinn/words.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// posix_spawnp hands this environment to pactl, so the child sees the PATH changed in run.
extern char** environ;

namespace {

using namespace wenu_bench;

// A script used in place of pactl. It prints three tab-separated source lines for `list short
// sources` and one source name for `get-default-source`, and exits 1 for any other arguments. The
// check in run expects list_microphones to report 2 microphones from this output.
constexpr const char* kPactl =
    "#!/bin/sh\n"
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

// The file is read in 8 KiB chunks until end of file or an error. A file that cannot be opened
// gives an empty string.
std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  if (fd < 0)
    return text;
  char buf[8192];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    text.append(buf, std::size_t(n));
  ::close(fd);
  return text;
}

// The bare side of an atomic save. The text goes into a temporary file in the same directory, is
// synced to disk, and is then renamed over settings.json, so a reader sees either the old file or
// the new one whole. Any failed step calls fail.
void write_synced(const std::string& dir, const std::string& text) {
  const std::string tmp = dir + "/settings.tmp-bare";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::fsync(fd) != 0)
    fail("cannot write " + tmp);
  ::close(fd);
  if (::rename(tmp.c_str(), (dir + "/settings.json").c_str()) != 0)
    fail("cannot rename " + tmp);
}

// Each request uses a new connection. Reading stops at the first newline or when the peer closes,
// so the reply may carry bytes past the newline. A failed connect or send gives an empty reply.
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
std::string engine_line(const std::string& socket, const char* request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request, std::strlen(request), MSG_NOSIGNAL) == ssize_t(std::strlen(request))) {
    char buf[4096];
    for (ssize_t n;
         reply.find('\n') == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
      reply.append(buf, std::size_t(n));
  }
  ::close(fd);
  return reply;
}

std::string run_pactl(const char* const* argv) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, "pactl", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, std::size_t(n));
  ::close(out[0]);
  if (spawned == 0)
    ::waitpid(pid, nullptr, 0);
  return text;
}

// Returns true only when dispatch handled the command and the reply callback reported success.
bool call(const wenu_shell::StateManager& states, const std::string& command,
          const std::string& args) {
  bool ok = false;
  wenu_shell::Invoke invoke(command, wenu_shell::CallArgs{args, false}, &states, nullptr,
                            [&](bool reply_ok, std::string) { ok = reply_ok; });
  return wenu_window::dispatch_command(invoke) && ok;
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv, 200, {});
  PrivateDirs dirs;
  const std::string bin = dirs.root() + "/bin";
  ::mkdir(bin.c_str(), 0700);
  std::ofstream(bin + "/pactl") << kPactl;
  ::chmod((bin + "/pactl").c_str(), 0755);
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

  wenu_window::AppState app{brinn::AppDirs::make("Wenu"), brinn::Words::load("wenu", "en")};
  ::mkdir(app.dirs.runtime.c_str(), 0700);
  const std::string socket = app.dirs.runtime + "/wenu.sock";
  auto engine = wenu_test::TestEngine::start(socket);
  if (!engine)
    fail("test engine: " + engine.error());
  (*engine)->set_reply(wenu_test::EngineReply::line(
      "{\"ok\":true,\"phase\":\"idle\",\"model\":\"ready\",\"hotkey_backend\":\"linux-x11\"}"));
  // Default settings are written first, so both sides read an existing file from the first round.
  if (!wenu_settings::save_settings(wenu_settings::Settings::defaults(), app.dirs.config))
    fail("cannot write the settings file");
  wenu_shell::StateManager states;
  states.manage(app);
  // The set-up is checked before timing, so that the measurements never time failing calls.
  if (!call(states, "settings", "{}") || !call(states, "act", "{\"action\":\"toggle:muted\"}") ||
      brinn::list_microphones().size() != 2)
    fail("the commands do not work in this set-up");

  const std::string settings_file = app.dirs.config + "/settings.json";
  static constexpr const char* kSources[] = {"pactl", "list", "short", "sources", nullptr};
  static constexpr const char* kDefault[] = {"pactl", "get-default-source", nullptr};
  std::printf("commands through dispatch against the same work done directly, %d rounds in turns\n",
              options.rounds);
  print_header("command", "command", "bare");
  // The two bodies run in turns: times[0] holds the dispatched command and times[1] the bare work
  // of parsing the file, one status request and two pactl runs.
  auto times = interleave(options.rounds, {[&] { call(states, "settings", "{}"); },
                                           [&] {
                                             const auto record =
                                                 nlohmann::json::parse(read_file(settings_file));
                                             if (!record.is_object())
                                               fail("the settings file is not an object");
                                             engine_line(socket, "{\"cmd\":\"status\"}\n");
                                             run_pactl(kSources);
                                             run_pactl(kDefault);
                                           }});
  print_pair("settings", times[0], times[1]);
  // Both sides flip muted each round, so the file keeps alternating. value("muted", false) treats
  // a missing key as false.
  times = interleave(options.rounds, {[&] { call(states, "act", "{\"action\":\"toggle:muted\"}"); },
                                      [&] {
                                        nlohmann::json record =
                                            nlohmann::json::parse(read_file(settings_file));
                                        record["muted"] = !record.value("muted", false);
                                        write_synced(app.dirs.config, record.dump(2) + "\n");
                                        engine_line(socket, "{\"cmd\":\"reload\"}\n");
                                      }});
  print_pair("act toggle:muted", times[0], times[1]);
  (*engine)->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return wenu_bench::run_main("wenu-bench-commands", run, argc, argv);
}
