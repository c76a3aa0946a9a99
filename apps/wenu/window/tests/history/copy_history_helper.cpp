// Test helper: copies one history entry the way the window does, with the toolkit's
// clipboard open in this process, prints the answer and ends normally.
//   wenu-history-copy-helper ARGS-JSON
#include "commands/app_state.h"
#include "commands/dispatch.h"
#include "shell/invoke.h"

#include <brinn/dirs.h>
#include <brinn/input.h>
#include <brinn/words.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2)
    return 64;
  if (!gtk_init_check(nullptr, nullptr))
    return 65;
  wenu_shell::StateManager states;
  states.manage(
      wenu_window::AppState{brinn::AppDirs::make("Wenu"), brinn::Words::load("wenu", "en")});
  wenu_shell::CallArgs args;
  args.json = argv[1];
  bool ok = false;
  std::string payload;
  wenu_shell::Invoke call("copy_history", std::move(args), &states, nullptr,
                          [&](bool reply_ok, std::string text) {
                            ok = reply_ok;
                            payload = std::move(text);
                          });
  if (!wenu_window::dispatch_command(call) || !call.answered())
    return 66;
  std::printf("%s\n", payload.c_str());
  brinn::keep_clipboard_after_exit();
  std::fflush(stdout);
  return ok ? 0 : 1;
}
