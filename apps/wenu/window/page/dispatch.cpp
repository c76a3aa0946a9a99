/*
 * Routes each page command by its name to its handler, first fetching from the call what that
 * handler needs. The settings and ready commands run without the shared AppState. The act,
 * history, copy_history, welcome and finish_welcome commands fetch it first, then their own
 * argument or window. Any fetch that fails rejects the call with the shell's error text, and the
 * handler is not run.
 */
#include "page/dispatch.h"

#include "main/app_state.h"
#include "main/window_setup.h"
#include "page/actions.h"
#include "page/history/history_commands.h"
#include "page/settings_page.h"
#include "page/welcome_page.h"

#include <string>

namespace wenu_window {
namespace {

// Each fetch answers the call with the shell's error text when it fails.
const AppState* fetch_state(wenu_shell::Invoke& call) {
  auto state = call.state<AppState>(kAppStateName);
  if (!state) {
    call.reject(state.error());
    return nullptr;
  }
  return *state;
}

bool fetch_text(wenu_shell::Invoke& call, std::string_view key, std::string& out) {
  auto value = call.text_arg(key);
  if (!value) {
    call.reject(value.error());
    return false;
  }
  out = std::move(*value);
  return true;
}

bool fetch_window(wenu_shell::Invoke& call, wenu_shell::Window& out) {
  auto window = call.window();
  if (!window) {
    call.reject(window.error());
    return false;
  }
  out = std::move(*window);
  return true;
}

}  // namespace

// Returns false only for a name it does not route, which leaves the call to the caller. It returns
// true once the command has been handed on or rejected here.
bool dispatch_command(wenu_shell::Invoke& call) {
  const std::string& name = call.command();
  if (name == "settings") {
    settings_page(call);
    return true;
  }
  if (name == "ready") {
    wenu_shell::Window window;
    if (fetch_window(call, window))
      ready(call, window);
    return true;
  }
  // The name is checked before the state is fetched, so an unknown command is not rejected for a
  // missing AppState.
  if (name != "act" && name != "history" && name != "copy_history" && name != "welcome" &&
      name != "finish_welcome") {
    return false;
  }
  const AppState* state = fetch_state(call);
  if (!state)
    return true;
  if (name == "act") {
    std::string action;
    if (fetch_text(call, "action", action))
      act_command(call, *state, action);
  } else if (name == "history") {
    std::string query;
    if (fetch_text(call, "query", query))
      history_command(call, *state, query);
  } else if (name == "copy_history") {
    // When int_arg fails, the call is rejected with its error instead of reaching the handler.
    auto id = call.int_arg("id");
    if (id) {
      copy_history_command(call, *state, *id);
    } else {
      call.reject(id.error());
    }
  } else if (name == "welcome") {
    welcome_command(call, *state);
  } else {
    wenu_shell::Window window;
    if (fetch_window(call, window))
      finish_welcome_command(call, *state, window);
  }
  return true;
}

}  // namespace wenu_window
