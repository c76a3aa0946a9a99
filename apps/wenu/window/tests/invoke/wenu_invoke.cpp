// wenu-invoke COMMAND [ARGS-JSON]: runs one page command as the window would,
// without a window. The success value goes to standard output (exit 0), an error
// text to standard error (exit 1). Window requests are only named on standard error.

#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "main/app_main.h"
#include "shell/invoke.h"

#include <brinn/input.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// A window that performs nothing and names every request it receives.
class StandInWindow : public wenu_shell::WindowRequests {
 public:
  const std::string& label() const override { return label_; }
  brinn::Result<void> center() override { return say("center"); }
  brinn::Result<void> show() override { return say("show"); }
  brinn::Result<void> focus() override { return say("focus"); }
  brinn::Result<void> close() override { return say("close"); }
  brinn::Result<void> post_close() override { return say("close"); }

 private:
  static brinn::Result<void> say(const char* request) {
    std::cerr << request << '\n' << std::flush;
    return {};
  }
  std::string label_ = "main";
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: wenu-invoke COMMAND [ARGS-JSON]\n";
    return 2;
  }
  wenu_shell::StateManager states;
  states.manage(wenu_main::make_app_state());

  wenu_shell::CallArgs args;
  if (argc == 3)
    args.json = argv[2];
  bool ok = false;
  std::string payload;
  wenu_shell::Invoke call(argv[1], std::move(args), &states, std::make_shared<StandInWindow>(),
                          [&](bool reply_ok, std::string text) {
                            ok = reply_ok;
                            payload = std::move(text);
                          });
  if (!wenu_window::dispatch_command(call)) {
    std::cerr << wenu_shell::not_found_text(call.command()) << '\n';
    return 1;
  }
  if (!call.answered()) {
    std::cerr << wenu_shell::no_answer_text(call.command()) << '\n';
    return 1;
  }
  // As the window does when its loop ends: a copied text outlives the process.
  brinn::keep_clipboard_after_exit();
  if (!ok) {
    std::cerr << payload << '\n';
    return 1;
  }
  std::cout << payload << '\n';
  return std::cout.flush() ? 0 : 1;
}
