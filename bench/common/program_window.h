// The program's window application as wenu-window builds it, run inside a benchmark:
// its state, command handler and page, with the calls it has answered counted.
#pragma once

#include "shell/shell.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace wenu_bench {

// What the program answered for one command: how often, and the last arguments.
struct Answered {
  int count = 0;
  std::string args;  // the argument object's JSON text
};

class ProgramWindow {
 public:
  // Builds the application over the directories of the environment (HOME, XDG_*),
  // the language too, as the program does. Needs a display.
  ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // Closes an open window, builds the window for this argument ("" for settings,
  // "--history" or "--welcome"), waits until its page has reported ready and shows it.
  WebKitWebView* open(std::string_view arg);
  // Closes the window, when one is open.
  void close();
  // What it has answered for `command` so far.
  Answered answered(const std::string& command) const;

 private:
  std::unique_ptr<wenu_shell::App> app_;
  std::shared_ptr<std::map<std::string, Answered>> answers_ =
      std::make_shared<std::map<std::string, Answered>>();
};

// The text of the style sheet that the program's page in `view` links.
std::string page_style(WebKitWebView* view);

}  // namespace wenu_bench
