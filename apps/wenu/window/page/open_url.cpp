#include "page/open_url.h"

#include <brinn/process.h>
#include <unistd.h>

namespace wenu_window {

void open_url(const std::string& link) {
  std::string name = "xdg-open";
  std::string arg = link;
  char* argv[] = {name.data(), arg.data(), nullptr};
  // Everything the opener needs is made before forking: the intermediate child only
  // spawns it, then leaves it to init.
  brinn::SpawnSetup setup;
  pid_t middle = ::fork();
  if (middle < 0)
    return;
  if (middle == 0) {
    setup.spawn(argv);
    ::_exit(0);
  }
  brinn::ChildProcess(middle).wait();
}

}  // namespace wenu_window
