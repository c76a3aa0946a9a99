#include "child_process.h"

#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <brinn/stand_ins.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wenu_test {

std::string find_openbox() {
  return brinn::testing::find_program("openbox");
}

bool window_manager_running(Display* display) {
  std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) == None)
    return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  bool set =
      XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &rest, &data) == Success &&
      type == XA_WINDOW && count == 1;
  if (data)
    XFree(data);
  return set;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty())
    return;
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    execv(args[0], args.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_)
      return;
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool ChildProcess::alive() const {
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

std::vector<std::string> openbox_command(const std::string& path) {
  return {path, "--sm-disable"};
}

bool wait_managing(const ChildProcess& window_manager, Display* display) {
  return spin_until([&] { return window_manager_running(display) || !window_manager.alive(); },
                    15) &&
         window_manager.alive();
}

}  // namespace wenu_test
