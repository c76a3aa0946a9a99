// The one handler of every page command.
#pragma once

#include "shell/invoke.h"

namespace wenu_window {

// Routes one call by its command name and answers it. Returns false, touching
// nothing, when the name is none of the page commands.
bool dispatch_command(wenu_shell::Invoke& call);

}  // namespace wenu_window
