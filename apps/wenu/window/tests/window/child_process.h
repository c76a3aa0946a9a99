// Child processes of a test, and openbox as one, for tests that need a real window
// manager or run the program itself.
#pragma once

#include <brinn/process.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// Xlib's display, without its macros (they clash with GoogleTest's names).
typedef struct _XDisplay Display;

namespace wenu_test {

// A program run with these arguments (the first is its path); killed and reaped when
// this goes, by the child owner every test uses.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);

  bool started() const { return child_.has_value(); }
  // False once the program has ended.
  bool alive() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  mutable std::optional<brinn::ChildProcess> child_;
  mutable bool ended_ = false;
};

// The path of openbox, or empty when it is not installed.
std::string find_openbox();

// openbox on $DISPLAY.
std::vector<std::string> openbox_command(const std::string& path);

// True while a window manager owns the screen's selection and has announced itself.
bool window_manager_running(Display* display);

// Waits until the window manager manages the display: false when it ended first.
bool wait_managing(const ChildProcess& window_manager, Display* display);

}  // namespace wenu_test
