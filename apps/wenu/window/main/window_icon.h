// The default window icon: the 32 x 32 image of the icon set, decoded.
#pragma once

#include "shell/shell.h"

namespace wenu_main {

wenu_shell::WindowIcon window_icon();

}  // namespace wenu_main
