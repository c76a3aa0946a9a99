#include "page/dispatch.h"

#include "main/window_setup.h"

namespace wenu_window {

bool dispatch_command(wenu_shell::Invoke& call) {
  const std::string& name = call.command();
  if (name == "ready") {
    auto window = call.window();
    if (!window) {
      call.reject(window.error());
      return true;
    }
    ready(call, *window);
    return true;
  }
  return false;
}

}  // namespace wenu_window
