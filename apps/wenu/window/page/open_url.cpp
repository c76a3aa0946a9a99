#include "page/open_url.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wenu_window {
namespace {

// Every place PATH names for the program, in search order. Built before forking so
// that the children only make async-signal-safe calls.
std::vector<std::string> candidates(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string full(dir.empty() ? "." : dir);
    full += '/';
    full += program;
    out.push_back(std::move(full));
    if (colon == std::string_view::npos)
      break;
    dirs.remove_prefix(colon + 1);
  }
  return out;
}

[[noreturn]] void run_opener(const std::vector<const char*>& paths, char* const* argv) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const char* path : paths)
    execve(path, argv, environ);
  _exit(127);
}

}  // namespace

void open_url(const std::string& link) {
  std::vector<std::string> found = candidates("xdg-open");
  std::vector<const char*> paths;
  paths.reserve(found.size());
  for (const std::string& p : found)
    paths.push_back(p.c_str());
  std::string name = "xdg-open";
  std::string arg = link;
  char* argv[] = {name.data(), arg.data(), nullptr};

  pid_t middle = fork();
  if (middle < 0)
    return;
  if (middle == 0) {
    // The intermediate child: start the opener and leave it to init.
    pid_t opener = fork();
    if (opener == 0)
      run_opener(paths, argv);
    _exit(0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace wenu_window
