/*
 * Helpers for tests that need a real window manager: finding openbox, spawning a child process
 * that can be polled for liveness, and deciding whether a manager has taken over the display. A
 * manager counts as running when the screen's WM_S selection has an owner and the root window
 * carries a single _NET_SUPPORTING_WM_CHECK window. wait_managing polls until either condition
 * settles and succeeds only if the manager is still alive.
 */
#include "child_process.h"

#include "harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <brinn/stand_ins.h>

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
  // Reads at most one WINDOW item. The property counts only if it has that type and exactly one
  // item.
  bool set =
      XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &rest, &data) == Success &&
      type == XA_WINDOW && count == 1;
  // Xlib may hand back data even when the type does not match, so it is freed whenever present.
  if (data)
    XFree(data);
  return set;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  // An empty argv spawns nothing, so alive() stays false. The char pointers point into argv's
  // strings, which outlive the spawn call.
  if (argv.empty())
    return;
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  brinn::SpawnSetup setup;
  if (auto pid = setup.spawn(args.data())) {
    pid_ = *pid;
    child_.emplace(*pid);
  }
}

bool ChildProcess::alive() const {
  if (!child_ || ended_)
    return false;
  // Waiting until now polls without blocking. Once an end is seen, ended_ remembers it, and later
  // calls skip the poll.
  if (child_->wait_until(std::chrono::steady_clock::now()).state ==
      brinn::ChildProcess::State::running)
    return true;
  ended_ = true;
  return false;
}

std::vector<std::string> openbox_command(const std::string& path) {
  return {path, "--sm-disable"};
}

bool wait_managing(const ChildProcess& window_manager, Display* display) {
  // Polling stops early if the child dies, and the final alive() turns that case into false.
  return spin_until([&] { return window_manager_running(display) || !window_manager.alive(); },
                    15) &&
         window_manager.alive();
}

}  // namespace wenu_test
